#pragma once
// TKelmTrayIcon: one icon with a tip in the notification area, its mouse
// activity as events, and the icon and the task bar button tied to the
// application's minimised state.

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

#include "ui/component.h"
#include "ui/graphics.h"

namespace ui {
class TPopupMenu;
class TApplication;
}

enum class TMouseButton { Left, Right };
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

using TNotifyEvent = std::function<void(ui::TComponent* sender)>;
using TMouseEvent = std::function<void(ui::TComponent* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(ui::TComponent* sender, TShiftState shift, int x, int y)>;

// The message the shell sends to the hidden window about the icon.
constexpr UINT TrayCallbackMessage = WM_USER + 1;

class TKelmTrayIcon : public ui::TComponent {
 public:
  explicit TKelmTrayIcon(ui::TComponent* owner);
  ~TKelmTrayIcon() override;

  bool Active() const { return active_; }
  void SetActive(bool active);
  const std::wstring& Hint() const { return hint_; }
  void SetHint(const std::wstring& hint);
  const ui::TIcon& Icon() const { return icon_; }
  void SetIcon(const ui::TIcon& icon);
  bool SeparateIcon() const { return separate_icon_; }
  void SetSeparateIcon(bool separate);
  ui::TPopupMenu* PopupMenu = nullptr;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnRightClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  std::function<void(ui::TApplication* sender)> OnMinimize;
  std::function<void(ui::TApplication* sender)> OnRestore;

  // Seen by tests.
  HWND HiddenWindow() const;
  bool IconShown() const { return icon_shown_; }
  const NOTIFYICONDATAW& IconData() const { return icon_data_; }
  // The shell call; tests replace it to record or refuse calls.
  static std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)> ShellNotifyIcon;

 private:
  class HiddenWnd;
  friend class HiddenWnd;
  void AddTrayIcon();
  void RemoveTrayIcon();
  void UpdateTrayIcon();
  LRESULT TrayWndProc(UINT msg, WPARAM wp, LPARAM lp);
  TShiftState ReadShiftState() const;
  void DoRightClick();
  void AppMinimizeHook(ui::TApplication* sender);
  void AppRestoreHook(ui::TApplication* sender);

  bool active_ = false;
  std::wstring hint_;
  ui::TIcon icon_;
  bool separate_icon_ = false;
  NOTIFYICONDATAW icon_data_{};
  HiddenWnd* hidden_ = nullptr;
  bool shell_icons_supported_ = true;
  bool app_minimized_ = false;
  bool icon_shown_ = false;
  bool left_press_seen_ = false;
};
