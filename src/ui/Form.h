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
// child windows and their fonts by the new DPI over the old; then every
// window on it gets DpiChangedMessage (ui/Dpi.h) for what its place does not
// hold, and the anchored children are placed again. A form never comes out
// larger than the work area of its monitor, at any DPI.
//
// Anchors: a child anchored to its parent's right (or bottom) edge keeps its
// distance to that edge when the parent is resized, growing when it is also
// anchored left (top), moving otherwise. Forms and panels lay out their
// anchored children; the distances, taken when anchored, scale with the DPI.
//
// Colours: a form paints its pages in the colours of its colour scheme
// (SetColourScheme); the controls of this layer ask their form for them
// (FormOf) and are told of a change by ColourSchemeMessage.

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/Events.h"
#include "ui/Handles.h"
#include "ui/Theme.h"
#include "ui/Window.h"

namespace ui {

enum class TWindowState { Normal, Minimized };

// The edges of its parent a child keeps its distance to.
enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

// The anchored children of one parent window and their distances to its
// right and bottom edges (pixels at the DPI they were taken at).
class TAnchorLayout {
 public:
  void Add(HWND parent, HWND child, unsigned anchors, int dpi);
  // Places every anchored child for the parent's client size at dpi.
  void Layout(HWND parent, int dpi) const;

 private:
  struct Entry {
    HWND child;
    unsigned anchors;
    int right, bottom, dpi;
  };
  std::vector<Entry> entries_;
};

// Sent by a form to itself and every window on it after a DPI change, parents
// first: lay out the anchored children now.
UINT LayoutMessage();
// Sent by a form to every window on it when its colour scheme changes (wParam
// the scheme): take the form's colours (and the system's dark theme).
UINT ColourSchemeMessage();

class TForm;
// The form a window is on (itself or its top-level ancestor), or null.
TForm* FormOf(HWND window);
// The DPI of the form a window is on; the window's own where it is on none.
int DpiOf(HWND window);

class TForm : public TWinControl {
 public:
  TForm(TComponent* owner, const std::wstring& caption, int client_width, int client_height);
  ~TForm() override;

  void SetMessageHandler(UINT msg, std::function<void(TMessage&)> handler);

  TWindowState WindowState = TWindowState::Normal;

  // Shows the form in its normal state; centred on the screen the first time.
  void Show();
  void Hide();
  // Centres the form on the work area of its monitor.
  void CentreOnWorkArea();

  // Gives the form a sizing frame and a maximise box. Its window never
  // tracks smaller than min_width x min_height (client, 96-DPI pixels, at
  // the form's DPI), nor than the work area allows.
  void SetSizeable(int min_width, int min_height);
  // The client size in 96-DPI pixels, and sets it from such (a window larger
  // than the work area of its monitor is made to fit, and kept on it).
  SIZE ClientSizeAt96() const;
  void SetClientSizeAt96(int width, int height);
  // Keeps child anchored to the form's edges (TAnchor).
  void Anchor(TWinControl* child, unsigned anchors);
  // Has every window on the form fit its contents at the DPI in force, as
  // after a DPI change (DpiChangedMessage with the same DPI twice), then
  // lays the anchored children out: for controls made at another DPI than
  // 96, once their styles are final.
  void FitContents();

  // The colour scheme the form's pages are painted in, and its colours and
  // brushes (the face brush paints the form and its panels).
  void SetColourScheme(ColourScheme scheme);
  ColourScheme Scheme() const { return scheme_; }
  const PageColours& Colours() const { return colours_; }
  HBRUSH FaceBrush() const { return face_brush_.get(); }
  HBRUSH WindowBrush() const { return window_brush_.get(); }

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
  // WM_EXITSIZEMOVE: the user has finished moving or sizing the form; the
  // default handling runs after it.
  std::function<void()> OnSizeMoveEnd;

  // The DPI the form's sizes are made for.
  int Dpi() const { return dpi_; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  // Moves to window (screen coordinates) and scales every child window and
  // its font from the DPI in force to dpi.
  void ScaleToDpi(int dpi, const RECT& window);
  // Shrinks the window to the work area of its monitor where it is larger,
  // and moves it onto it (with only_when_larger, only when it was larger).
  void FitToWorkArea(bool only_when_larger = false);
  // The window size for a client size, with the form's styles.
  SIZE WindowSizeFor(int client_width, int client_height) const;
  void RemakeBrushes();
  // Raises the typed event of msg, when it has one and it is set; true when
  // the message has been handled with result.
  bool RaiseEvent(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

  std::map<UINT, std::function<void(TMessage&)>> handlers_;
  UniqueFont font_;
  bool shown_once_ = false;
  int dpi_ = 96;
  SIZE min_client_{0, 0};  // 96-DPI pixels; 0 while the form is not sizeable
  TAnchorLayout anchors_;
  ColourScheme scheme_ = LightScheme;
  PageColours colours_{};
  UniqueBrush face_brush_, window_brush_;
  // Fonts of child windows made for a DPI change, replacing fonts of their
  // own (the form's font is font_).
  std::map<HWND, UniqueFont> scaled_fonts_;
};

// A plain child window of our own class that hosts other controls and
// reflects their notifications (tab sheets, group boxes, panels).
class TPanel : public TWinControl {
 public:
  TPanel(TComponent* owner, TWinControl* parent, int left, int top, int width, int height);
  // Keeps child anchored to the panel's edges (TAnchor).
  void Anchor(TWinControl* child, unsigned anchors);

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  TAnchorLayout anchors_;
};

}  // namespace ui
