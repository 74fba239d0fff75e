#pragma once
// Standard controls: page control and tab sheets, labels, check boxes,
// buttons, group boxes, images, static texts, bevels, read-only memos, the
// hot key control and the combo box base.
//
// Positions are given in 96-DPI pixels relative to the parent (a tab sheet or
// a group box) and scaled with the system DPI. Every control takes its
// parent's font, and its form's page colours (ui/Form.h). Events are raised
// only when set.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Form.h"
#include "ui/Graphics.h"
#include "ui/Handles.h"
#include "ui/Window.h"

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
  // The tabs in the dark scheme (owner-drawn then).
  bool ReflectDrawItem(DRAWITEMSTRUCT* dis) override;

 protected:
  // The pages fill the control's display area, whatever its size.
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void ShowOnly(int index);
  void FitPages();
  std::vector<TTabSheet*> pages_;
};

// A text label; sized to its text when no width is given. A label of a given
// size that wraps its text grows as tall as the text needs at a new DPI.
class TLabel : public TWinControl {
 public:
  TLabel(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top, int width = 0,
         int height = 0);
  void SetCaption(const std::wstring& caption);
  std::wstring Caption() const { return Text(); }
  // The label's own font, made from the parent's on first use. Colour, bold
  // and underline apply once it exists; call FontChanged after changing it.
  TFont& Font();
  void FontChanged();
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
  HBRUSH ReflectCtlColor(HDC dc) override;

 protected:
  // A multi-line box grows to its caption's lines at a new DPI (and when it
  // becomes multi-line).
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
};

class TButton : public TWinControl {
 public:
  TButton(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top, int width,
          int height);
  TNotify OnClick;
  // Raises OnClick as a click would.
  void Click();

  bool ReflectCommand(WORD code) override;
  // The button in the dark scheme (owner-drawn then).
  bool ReflectDrawItem(DRAWITEMSTRUCT* dis) override;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  DWORD type_ = BS_PUSHBUTTON;  // the button's own type, for the light schemes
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
  // Paints the picture; the background is erased to the form's face first.
  std::function<void(TCanvas& canvas, const RECT& client)> OnPaint;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  HICON icon_ = nullptr;
};

// Static text with a sunken border on a background colour of its own (in
// the dark scheme, on the form's window colour). A text made for more than
// one line (26 pixels high at 96 DPI) that wraps to more lines than it has
// room for makes the control as tall as the lines need.
class TStaticText : public TWinControl {
 public:
  TStaticText(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top, int width,
              int height, COLORREF background);
  HBRUSH ReflectCtlColor(HDC dc) override;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void FitText();
  COLORREF background_;
  UniqueBrush brush_;
};

// A separator line (an etched horizontal rule).
class TBevel : public TWinControl {
 public:
  TBevel(TComponent* owner, TWinControl* parent, int left, int top, int width, int height);
};

// Multi-line text the user can read and select but not change.
class TMemo : public TWinControl {
 public:
  TMemo(TComponent* owner, TWinControl* parent, const std::wstring& text, int left, int top, int width, int height);
  HBRUSH ReflectCtlColor(HDC dc) override;
};

// The system hot key control: the user presses a combination and the control
// shows it. The value is the control's word: the virtual key in the low byte,
// HOTKEYF_* in the high byte, 0 for none. Needs ICC_HOTKEY_CLASS.
class THotKey : public TWinControl {
 public:
  THotKey(TComponent* owner, TWinControl* parent, int left, int top, int width, int height);
  WORD HotKey() const;
  // Setting it from code raises no OnChange.
  void SetHotKey(WORD hot_key);
  // Raised when the user changes the combination.
  TNotify OnChange;

  bool ReflectCommand(WORD code) override;
};

// A system-wide hot key of a window (RegisterHotKey), given up when the object
// goes. Its WM_HOTKEY carries the id.
class TGlobalHotKey {
 public:
  TGlobalHotKey() = default;
  // hot_key is a hot key control's word. On failure the result is empty and
  // *error (when given) holds the system's code.
  static TGlobalHotKey Register(HWND window, int id, WORD hot_key, DWORD* error = nullptr);
  ~TGlobalHotKey() { Reset(); }
  TGlobalHotKey(TGlobalHotKey&& other) noexcept;
  TGlobalHotKey& operator=(TGlobalHotKey&& other) noexcept;
  TGlobalHotKey(const TGlobalHotKey&) = delete;
  TGlobalHotKey& operator=(const TGlobalHotKey&) = delete;

  explicit operator bool() const { return window_ != nullptr; }
  WORD HotKey() const { return hot_key_; }
  int Id() const { return id_; }
  void Reset();

 private:
  HWND window_ = nullptr;
  int id_ = 0;
  WORD hot_key_ = 0;
};

// A hot key as the user reads it, e.g. "Ctrl+Alt+P": the modifiers in the
// order Ctrl, Shift, Alt, then the key's name from the keyboard layout. Empty
// for 0.
std::wstring HotKeyName(WORD hot_key);

// The system combo box, with owner drawing as virtual hooks.
//
// Owner-drawn styles: the parent reflects WM_MEASUREITEM and WM_DRAWITEM to
// the box, which calls MeasureItem and DrawItem. Before DrawItem the canvas
// holds the box's font, the window colours (or the highlight colours for a
// selected entry) and the filled rectangle is up to DrawItem; afterwards the
// focus rectangle is drawn over a focused entry.
//
// The selection field (index -1) is asked for during window creation, before
// the object is attached to its window, so it keeps the fixed entry height
// FieldHeight(), set once the window exists: ItemHeight at 96 DPI, scaled
// for the box's DPI, and never less than its font's text and 2. A new font
// (the form's, on a DPI change) or a DPI change measures the field and every
// entry again.
//
// The window's own height is the dropped list's: the smaller of the entry
// count and DropDownCount (at least 1) times FieldHeight(), plus the box's
// height plus 2; Height() stays the box's height. Under version 6 of the
// common controls the list shows at most DropDownCount entries instead.
class TCustomComboBox : public TWinControl {
 public:
  static constexpr int ItemHeight = 16;

  // style: CBS_* flags and WS_VSCROLL; WS_VISIBLE and WS_TABSTOP are added.
  TCustomComboBox(TComponent* owner, TWinControl* parent, int left, int top, int width, int height, DWORD style);

  int ItemCount() const;
  std::wstring Item(int index) const;
  // Replaces every entry.
  void SetItems(const std::vector<std::wstring>& items);
  void AddItem(const std::wstring& item);

  // The selected entry, -1 for none. Setting it from code raises no OnChange.
  int ItemIndex() const;
  void SetItemIndex(int index);
  // The selected entry's text, empty with none.
  std::wstring SelectedText() const;
  bool DroppedDown() const;

  int DropDownCount() const { return drop_down_count_; }
  void SetDropDownCount(int count);
  // The closed box's field height at the box's DPI, in pixels.
  int FieldHeight() const;

  // Raised when the user selects an entry (never for SetItemIndex).
  TNotify OnChange;
  // Raised when the list is about to drop down.
  TNotify OnDropDown;

  bool ReflectCommand(WORD code) override;
  bool ReflectMeasureItem(MEASUREITEMSTRUCT* mis) override;
  bool ReflectDrawItem(DRAWITEMSTRUCT* dis) override;

 protected:
  // Height of entry index (never -1: the field keeps ItemHeight).
  virtual void MeasureItem(int index, int& height);
  // Draws entry index (-1: the field with nothing selected) into rect.
  virtual void DrawItem(int index, const RECT& rect, UINT state, TCanvas& canvas);
  // Sizes the window for the dropped list.
  void AdjustDropDown();
  // The field and every entry measured again.
  void Remeasure();
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  int drop_down_count_ = 8;
};

}  // namespace ui
