#pragma once
// Top-level forms. A form is owned by the application window, so it has no task
// bar button of its own: the application window's button stands for it.
//
// Message handlers registered with SetMessageHandler take the place of the
// default handling of their message: the form's own processing does not run.
//
// A form follows the DPI of its monitor: made at its size scaled from 96 DPI,
// it takes the rectangle the system suggests on WM_DPICHANGED and scales its
// child windows and their fonts by the new DPI over the old.

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/Handles.h"
#include "ui/Window.h"

namespace ui {

enum class TWindowState { Normal, Minimized };

class TForm : public TWinControl {
 public:
  TForm(TComponent* owner, const std::wstring& caption, int client_width, int client_height);
  ~TForm() override;

  void SetMessageHandler(UINT msg, std::function<void(TMessage&)> handler);

  TWindowState WindowState = TWindowState::Normal;

  // Shows the form in its normal state; centred on the screen the first time.
  void Show();
  void Hide();

  std::function<void(TComponent* sender, bool& can_close)> OnCloseQuery;

  // The DPI the form's sizes are made for.
  int Dpi() const { return dpi_; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  // Moves to window (screen coordinates) and scales every child window and
  // its font from the DPI in force to dpi.
  void ScaleToDpi(int dpi, const RECT& window);

  std::map<UINT, std::function<void(TMessage&)>> handlers_;
  UniqueFont font_;
  bool shown_once_ = false;
  int dpi_ = 96;
  // Fonts of child windows made for a DPI change, replacing fonts of their
  // own (the form's font is font_).
  std::map<HWND, UniqueFont> scaled_fonts_;
};

// A plain child window of our own class that hosts other controls and
// reflects their notifications (tab sheets, group boxes, panels).
class TPanel : public TWinControl {
 public:
  TPanel(TComponent* owner, TWinControl* parent, int left, int top, int width, int height);
};

}  // namespace ui
