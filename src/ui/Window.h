#pragma once
// Windows and the one window procedure they share.
//
// Every window the program makes is a TWinControl. Windows of our own classes
// (forms, containers, the hidden windows of components) are created with
// TWinControl::StaticWndProc as their class procedure; windows of system classes
// (buttons, list views, combo boxes) are subclassed with the same procedure.
// Either way the object is found from the handle (a map that Attach and Detach
// keep) and its virtual WndProc runs inside a guard: an exception that escapes
// it is handed to the application object's error box and the message gets the
// result 0.
//
// The object pointer is taken off the window in WM_NCDESTROY, and the object
// destroys its window in its destructor, so neither outlives the other.
//
// Notifications of child controls (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM,
// WM_MEASUREITEM, WM_CTLCOLOR*) are reflected by the parent to the child's
// object, which handles them in its own terms (a check box raises OnClick).
//
// Other objects (a component owned by the control) take messages of a window
// through a message hook rather than a subclass of their own: the hooks of a
// message run before WndProc inside the same guard, in the order added.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/Component.h"

namespace ui {

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

// Runs before WndProc inside the same guard; returning true ends the message
// with m.Result.
using TMessageHook = std::function<bool(TMessage& m)>;

// Keeps a hook in place; the hook is removed when the handle goes (or is
// reset), unless its control went first. Move-only.
class TMessageHookHandle {
 public:
  TMessageHookHandle() = default;
  TMessageHookHandle(TMessageHookHandle&& other) noexcept;
  TMessageHookHandle& operator=(TMessageHookHandle&& other) noexcept;
  TMessageHookHandle(const TMessageHookHandle&) = delete;
  TMessageHookHandle& operator=(const TMessageHookHandle&) = delete;
  ~TMessageHookHandle();

  // Removes the hook now.
  void reset();

 private:
  friend class TWinControl;
  struct HookTable;
  TMessageHookHandle(std::weak_ptr<HookTable> table, unsigned id) : table_(std::move(table)), id_(id) {}

  // Weak, because the control (and its table) may be destroyed first: a
  // control's owned components are destroyed after it.
  std::weak_ptr<HookTable> table_;
  unsigned id_ = 0;
};

class TWinControl : public TComponent {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  HWND Handle() const { return hwnd_; }
  TWinControl* Parent() const { return parent_; }

  // The object behind a window made or subclassed by this layer, or null.
  static TWinControl* FromHandle(HWND hwnd);

  // Bounds in the parent's client coordinates, unscaled (96 DPI values).
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  void SetVisible(bool visible);
  bool Visible() const;
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetText(const std::wstring& text);
  std::wstring Text() const;

  // Pixels for a 96-DPI length at the system's DPI.
  static int Scale(int value);

  // Adds a hook for messages msg of this control's window.
  [[nodiscard]] TMessageHookHandle AddMessageHook(UINT msg, TMessageHook hook);

  // Handles a reflected notification; returns true when handled.
  virtual bool ReflectCommand(WORD code);
  virtual bool ReflectNotify(NMHDR* header, LRESULT& result);
  virtual bool ReflectDrawItem(DRAWITEMSTRUCT* dis);
  virtual bool ReflectMeasureItem(MEASUREITEMSTRUCT* mis);
  // Colours for WM_CTLCOLORSTATIC / WM_CTLCOLORBTN; return a brush or null.
  virtual HBRUSH ReflectCtlColor(HDC dc);

  static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 protected:
  // Creates a window of a class of our own (registered with StaticWndProc).
  void CreateOwnWindow(const wchar_t* class_name, DWORD style, DWORD ex_style, HWND parent_or_owner,
                       const std::wstring& text, int x, int y, int w, int h, HMENU id_or_menu = nullptr);
  // Creates a window of a system class and subclasses it.
  void CreateSystemWindow(const wchar_t* class_name, DWORD style, DWORD ex_style, TWinControl* parent,
                          const std::wstring& text);

  // The message handling of this window; the base passes the message on to the
  // class's own procedure (system classes) or DefWindowProc, after reflecting
  // child notifications.
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT DefaultHandler(UINT msg, WPARAM wp, LPARAM lp);
  // Reflection of the child notifications named above; true when reflected.
  bool ReflectChildMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

 private:
  void Attach(HWND hwnd);
  void Detach();
  // Whether a hook ended the message; result is then its m.Result.
  bool RunMessageHooks(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

  HWND hwnd_ = nullptr;
  WNDPROC system_proc_ = nullptr;  // the class procedure of a subclassed system window
  HFONT own_font_ = nullptr;       // WM_SETFONT of windows of our own classes (borrowed)
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::shared_ptr<TMessageHookHandle::HookTable> hooks_;  // null until the first hook
};

// Registers a window class of ours once (StaticWndProc, arrow cursor).
void RegisterOwnClass(const wchar_t* name, UINT style = 0, HBRUSH background = nullptr, HICON icon = nullptr);

}  // namespace ui
