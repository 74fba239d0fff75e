#pragma once
// Standard controls: page control and tab sheets, labels, check boxes,
// buttons, group boxes, images and static texts.
//
// Positions are given in 96-DPI pixels relative to the parent (a tab sheet or
// a group box) and scaled with the system DPI. Every control takes its
// parent's font. Events are raised only when set.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/form.h"
#include "ui/graphics.h"
#include "ui/handles.h"
#include "ui/window.h"

namespace ui {

using TNotify = std::function<void(TComponent* sender)>;

class TTabSheet : public TPanel {
 public:
  using TPanel::TPanel;
  std::wstring Caption;
};

class TPageControl : public TWinControl {
 public:
  TPageControl(TComponent* owner, TWinControl* parent, int left, int top, int width, int height);
  TTabSheet* AddPage(const std::wstring& caption);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Page(int index) const { return pages_[index]; }
  TTabSheet* ActivePage() const;
  // Selects a page from code; raises no OnChange.
  void SetActivePage(TTabSheet* page);
  // Raised when the user switches to another page.
  TNotify OnChange;

  bool ReflectNotify(NMHDR* header, LRESULT& result) override;

 private:
  void ShowOnly(int index);
  std::vector<TTabSheet*> pages_;
};

// A text label; sized to its text when no width is given.
class TLabel : public TWinControl {
 public:
  TLabel(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top, int width = 0,
         int height = 0);
  void SetCaption(const std::wstring& caption);
  std::wstring Caption() const { return Text(); }
  // The label's own font (null: the parent's). Colour, bold and underline
  // apply when a font of its own is used.
  TFont& Font();
  void SetHandCursor(bool hand) { hand_cursor_ = hand; }
  TNotify OnClick;

  bool ReflectCommand(WORD code) override;
  HBRUSH ReflectCtlColor(HDC dc) override;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void AutoSize();
  std::unique_ptr<TFont> font_;
  bool auto_size_;
  bool hand_cursor_ = false;
};

class TCheckBox : public TWinControl {
 public:
  TCheckBox(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top, int width,
            int height);
  bool Checked() const;
  // Changing the state from code raises OnClick, as a click does.
  void SetChecked(bool checked);
  TNotify OnClick;

  bool ReflectCommand(WORD code) override;
};

class TButton : public TWinControl {
 public:
  TButton(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top, int width,
          int height);
  TNotify OnClick;
  // Raises OnClick as a click would.
  void Click();

  bool ReflectCommand(WORD code) override;
};

// A frame with a caption that hosts the controls placed inside it.
class TGroupBox : public TPanel {
 public:
  TGroupBox(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top, int width,
            int height);
};

// A picture: an icon (borrowed), or whatever OnPaint draws.
class TImage : public TWinControl {
 public:
  TImage(TComponent* owner, TWinControl* parent, int left, int top, int width, int height);
  void SetIcon(HICON icon);
  HICON Icon() const { return icon_; }
  std::function<void(TCanvas& canvas, const RECT& client)> OnPaint;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  HICON icon_ = nullptr;
};

// Static text with a sunken border on a background colour of its own.
class TStaticText : public TWinControl {
 public:
  TStaticText(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top, int width,
              int height, COLORREF background);
  HBRUSH ReflectCtlColor(HDC dc) override;

 private:
  COLORREF background_;
  UniqueBrush brush_;
};

}  // namespace ui
