#pragma once
// TTrayIcon: one icon with a tip in the notification area, its mouse
// activity as events, and the icon and the task bar button tied to the
// application's minimised state.
//
// How it fits together:
// 1. The icon belongs in the notification area while Active is true and the
//    application is minimised or SeparateIcon is true. Writing Active or
//    SeparateIcon and the application's minimise and restore notifications
//    (which the constructor takes over) apply that rule.
// 2. The shell reports mouse and keyboard activity on the icon by sending
//    TrayCallbackMessage to a hidden window of the component; the window
//    procedure turns it into the events below. The icon asks for the shell's
//    version 4 behaviour (NIM_SETVERSION after each add): the event is then
//    LOWORD(lParam) and the icon's anchor point is in wParam; an older shell
//    sends the mouse message alone in lParam, which reads the same.
//    Keyboard selection: Enter or Space on the focused icon (NIN_KEYSELECT,
//    or NIN_SELECT that follows no button release) and the Apps key or
//    Shift+F10 (WM_CONTEXTMENU that follows no right-button release) raise
//    OnKeySelect at the anchor point. The NIN_SELECT the shell sends right
//    after a left-button release, and the WM_CONTEXTMENU right after a
//    right-button release, belong to that click and raise nothing.
// 3. When the shell broadcasts TaskbarCreated (a new task bar after Explorer
//    restarted, or a display change with the icon still there), an icon that
//    belongs there is added again, or modified when the shell still has it. When
//    it takes neither, a timer of the hidden window tries again a few times
//    (kReaddTries, kReaddDelayMs apart) and the refusal is reported once.
// 4. A refused NIM_ADD raises ui::OutOfResources and leaves IconShown false,
//    so the next add (writing Active, the next minimising) tries again.
// Everything runs on the user-interface thread.

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "ui/Component.h"
#include "ui/Events.h"
#include "ui/Graphics.h"

namespace ui {
class TPopupMenu;
class TApplication;
}

// The message the shell sends to the hidden window about the icon.
constexpr UINT TrayCallbackMessage = WM_USER + 1;

// An event of the icon chosen from the keyboard, at the icon's anchor point
// (screen coordinates) the shell gives.
using TTrayKeyEvent = std::function<void(ui::TComponent* sender, int x, int y)>;

// The longest tip, in characters, without the terminating zero.
constexpr size_t TrayTipMaxLength = 63;

class TTrayIcon : public ui::TComponent {
 public:
  explicit TTrayIcon(ui::TComponent* owner);
  ~TTrayIcon() override;

  bool Active() const { return active_; }
  void SetActive(bool active);
  const std::wstring& Hint() const { return hint_; }
  void SetHint(const std::wstring& hint);
  const ui::TIcon& Icon() const { return icon_; }
  // Copies the picture; passing Icon() itself changes nothing.
  void SetIcon(const ui::TIcon& icon);
  // For the program's end: the component turns inactive and its icon leaves
  // the notification area on a thread of its own, with a copy of the icon's
  // data (the shell's answer can take a while: meanwhile the caller's thread
  // does other work). The future, when valid, ends with the shell's answer;
  // the component outlives it.
  std::future<void> WithdrawIcon();
  bool SeparateIcon() const { return separate_icon_; }
  void SetSeparateIcon(bool separate);
  // Popped up at the cursor after a right-button release on the icon, while
  // the application window is hidden or SeparateIcon is true.
  ui::TPopupMenu* PopupMenu = nullptr;

  ui::TNotifyEvent OnClick;
  ui::TNotifyEvent OnDblClick;
  ui::TMouseEvent OnRightClick;
  ui::TMouseEvent OnMouseDown;
  ui::TMouseMoveEvent OnMouseMove;
  ui::TMouseEvent OnMouseUp;
  TTrayKeyEvent OnKeySelect;
  std::function<void(ui::TApplication* sender)> OnMinimize;
  std::function<void(ui::TApplication* sender)> OnRestore;

  // The re-adding after TaskbarCreated: how many more tries, the delay
  // between them, and the hidden window's timer that runs them.
  static constexpr int kReaddTries = 3;
  static constexpr UINT kReaddDelayMs = 3000;
  static constexpr UINT_PTR kReaddTimer = 1;

  // Seen by tests.
  HWND HiddenWindow() const;
  int ReaddTriesLeft() const { return readd_tries_left_; }
  bool IconShown() const { return icon_shown_; }
  // Whether the shell took NIM_SETVERSION with NOTIFYICON_VERSION_4 for the
  // icon shown.
  bool Version4() const { return version4_; }
  bool ShellIconsSupported() const { return shell_icons_supported_; }
  bool AppMinimized() const { return app_minimized_; }
  const NOTIFYICONDATAW& IconData() const { return icon_data_; }
  // The shell call; tests replace it to record or refuse calls.
  static std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)> ShellNotifyIcon;
  // The major version of Windows, read by the constructor; when empty, the
  // system is asked. Tests replace it to play an old Windows.
  static std::function<DWORD()> WindowsMajorVersion;

 private:
  class HiddenWnd;
  friend class HiddenWnd;
  struct AppHook;

  BOOL CallShell(DWORD message);
  void AddTrayIcon();
  void RemoveTrayIcon();
  void UpdateTrayIcon();
  void ReaddTrayIcon(int tries_left);
  void StopReaddTimer();
  void CopyHintToTip();
  void AskVersion4();
  void KeySelect(WPARAM anchor);
  LRESULT TrayWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  ui::TShiftState ReadShiftState() const;
  void DoRightClick();
  void AppMinimizeHook(ui::TApplication* sender);
  void AppRestoreHook(ui::TApplication* sender);

  bool active_ = false;
  std::wstring hint_;
  ui::TIcon icon_;
  bool separate_icon_ = false;
  NOTIFYICONDATAW icon_data_{};
  std::unique_ptr<HiddenWnd> hidden_;
  bool shell_icons_supported_ = true;
  bool app_minimized_ = false;
  bool icon_shown_ = false;
  bool left_press_seen_ = false;
  bool version4_ = false;
  // The notification that the shell sends right after a button release as
  // part of the same click (NIN_SELECT, WM_CONTEXTMENU), while still to come.
  UINT click_follow_up_ = 0;
  int readd_tries_left_ = 0;
  bool readd_refusal_reported_ = false;
};
