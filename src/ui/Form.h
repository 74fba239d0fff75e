#pragma once
// Top-level forms. A form is owned by the application window, so it has no task
// bar button of its own: the application window's button stands for it.
//
// Message handlers registered with SetMessageHandler take the place of the
// default handling of their message: the form's own processing does not run
// (nor its typed event below). They are for messages this layer cannot know,
// such as registered ones; the system's messages a form's owner handles come
// as the typed events, their words decoded here once.
//
// A form follows the DPI of its monitor: made at its size scaled from 96 DPI,
// it takes the rectangle the system suggests on WM_DPICHANGED and scales its
// child windows and their fonts by the new DPI over the old.

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/Events.h"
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

  // Typed events of system messages. A set event takes the place of the
  // default handling of its message, except where it says otherwise.
  //
  // The form as the owner of popup menus (owner drawing, keys and the right
  // button in an open menu, its commands). OnDrawItem and OnMeasureItem
  // return whether they took the item: one they leave goes to the control
  // it belongs to (reflected), as without the event. OnMenuCommand gets the
  // identifier of a menu item chosen (or an accelerator's); a control's
  // notification is reflected to the control instead.
  std::function<bool(DRAWITEMSTRUCT& item)> OnDrawItem;
  std::function<bool(MEASUREITEMSTRUCT& item)> OnMeasureItem;
  // WM_INITMENUPOPUP: menu is about to open at position of its parent;
  // window_menu when it is the window's system menu.
  std::function<void(HMENU menu, UINT position, bool window_menu)> OnInitMenuPopup;
  // WM_MENUCHAR: the answer (MAKELRESULT(position, MNC_*)) to character ch
  // typed into menu; flags are MF_POPUP or MF_SYSMENU.
  std::function<LRESULT(wchar_t ch, UINT flags, HMENU menu)> OnMenuChar;
  // WM_MENURBUTTONUP: the right button was released on the item at position
  // of menu.
  std::function<void(HMENU menu, UINT position)> OnMenuRButtonUp;
  std::function<void(WORD id)> OnMenuCommand;
  // A mouse button went down in the client area (left or right), at client
  // coordinates.
  TMouseEvent OnMouseDown;

  // The form as a top-level window of the session.
  // WM_HOTKEY: the hot key registered with id on this window was pressed.
  std::function<void(int id)> OnHotKey;
  // WM_QUERYENDSESSION: can_end comes true; false asks the session to go on.
  std::function<void(bool& can_end)> OnQueryEndSession;
  // WM_ENDSESSION: ending is false when the session goes on after all.
  std::function<void(bool ending)> OnEndSession;
  // WM_SETTINGCHANGE: the SPI_* action (or 0) and the area named (or null).
  std::function<void(UINT action, const wchar_t* area)> OnSettingChange;
  std::function<void()> OnSysColorChange;
  // WM_SHOWWINDOW: the form is about to be shown (true) or hidden (false);
  // the default handling runs after it.
  std::function<void(bool showing)> OnShow;

  // The DPI the form's sizes are made for.
  int Dpi() const { return dpi_; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  // Moves to window (screen coordinates) and scales every child window and
  // its font from the DPI in force to dpi.
  void ScaleToDpi(int dpi, const RECT& window);
  // Raises the typed event of msg, when it has one and it is set; true when
  // the message has been handled with result.
  bool RaiseEvent(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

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
