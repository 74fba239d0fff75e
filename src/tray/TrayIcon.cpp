#include "tray/TrayIcon.h"

#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "ui/Application.h"
#include "ui/Errors.h"
#include "ui/Menu.h"
#include "ui/Window.h"

using ui::ssAlt;
using ui::ssCtrl;
using ui::ssShift;
using ui::TMouseButton;
using ui::TShiftState;

std::function<BOOL(DWORD, NOTIFYICONDATAW*)> TTrayIcon::ShellNotifyIcon;
std::function<DWORD()> TTrayIcon::WindowsMajorVersion;

namespace {

const wchar_t kHiddenWindowClass[] = L"PathwickTrayIcon";

// Sent to every top-level window when the shell (re)creates the task bar.
UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

DWORD QueryWindowsMajorVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return 0;
  return info.dwMajorVersion;
}

POINT CursorPos() {
  POINT p{};
  GetCursorPos(&p);
  return p;
}

}  // namespace

// The window that receives the shell's callback. It is top-level (hidden,
// never shown) rather than message-only, because the shell broadcasts
// TaskbarCreated to top-level windows only.
class TTrayIcon::HiddenWnd : public ui::TWinControl {
 public:
  explicit HiddenWnd(TTrayIcon& tray) : ui::TWinControl(nullptr), tray_(tray) {
    ui::RegisterOwnClass(kHiddenWindowClass);
    CreateOwnWindow(kHiddenWindowClass, WS_POPUP, WS_EX_TOOLWINDOW, nullptr, L"", 0, 0, 0, 0);
  }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override { return tray_.TrayWndProc(Handle(), msg, wp, lp); }

 private:
  TTrayIcon& tray_;
};

// The component's handlers in the application's minimise and restore slots.
// A type of its own, so the destructor can tell whether a slot still holds
// this component's handler.
struct TTrayIcon::AppHook {
  TTrayIcon* self;
  bool minimize;
  void operator()(ui::TApplication* sender) const {
    if (minimize)
      self->AppMinimizeHook(sender);
    else
      self->AppRestoreHook(sender);
  }
};

TTrayIcon::TTrayIcon(ui::TComponent* owner) : ui::TComponent(owner) {
  icon_.Assign(ui::Application().Icon());

  DWORD major = WindowsMajorVersion ? WindowsMajorVersion() : QueryWindowsMajorVersion();
  shell_icons_supported_ = major > 3;

  icon_shown_ = false;

  hidden_ = std::make_unique<HiddenWnd>(*this);
  icon_data_ = NOTIFYICONDATAW{};
  icon_data_.cbSize = sizeof(NOTIFYICONDATAW);
  icon_data_.hWnd = hidden_->Handle();
  icon_data_.uID = 0;
  icon_data_.hIcon = icon_.Handle();
  icon_data_.uFlags = NIF_MESSAGE | NIF_ICON;
  icon_data_.uCallbackMessage = TrayCallbackMessage;
  icon_data_.uVersion = NOTIFYICON_VERSION_4;
  CopyHintToTip();

  ui::Application().OnMinimize = AppHook{this, true};
  ui::Application().OnRestore = AppHook{this, false};

  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (HWND app = ui::Application().Handle(); app && GetWindowPlacement(app, &placement))
    app_minimized_ = placement.showCmd == SW_SHOWMINIMIZED;
}

TTrayIcon::~TTrayIcon() {
  if (active_) RemoveTrayIcon();
  StopReaddTimer();
  hidden_.reset();
  // Leave no handler of a dead component in the application's slots.
  auto& app = ui::Application();
  if (auto* hook = app.OnMinimize.target<AppHook>(); hook && hook->self == this) app.OnMinimize = nullptr;
  if (auto* hook = app.OnRestore.target<AppHook>(); hook && hook->self == this) {
    app.OnRestore = nullptr;
    app.HideButtonWhenMinimized = false;
  }
}

HWND TTrayIcon::HiddenWindow() const { return hidden_ ? hidden_->Handle() : nullptr; }

void TTrayIcon::SetActive(bool active) {
  active_ = active;
  // While active, minimising hides the application window (AppMinimizeHook).
  ui::Application().HideButtonWhenMinimized = active_;
  if (active_ && (app_minimized_ || separate_icon_))
    AddTrayIcon();
  else
    RemoveTrayIcon();
}

std::future<void> TTrayIcon::WithdrawIcon() {
  const bool shown = icon_shown_ && shell_icons_supported_;
  StopReaddTimer();
  active_ = false;
  icon_shown_ = false;
  ui::Application().HideButtonWhenMinimized = false;
  if (!shown) return {};
  try {
    return std::async(std::launch::async, [data = icon_data_, call = ShellNotifyIcon]() mutable {
      if (call)
        call(NIM_DELETE, &data);
      else
        Shell_NotifyIconW(NIM_DELETE, &data);
    });
  } catch (const std::system_error&) {
    CallShell(NIM_DELETE);  // no thread to be had: on this one
    return {};
  }
}

void TTrayIcon::SetSeparateIcon(bool separate) {
  separate_icon_ = separate;
  if (separate_icon_ && active_)
    AddTrayIcon();
  else if (!separate_icon_ && active_ && !app_minimized_)
    RemoveTrayIcon();
}

void TTrayIcon::SetHint(const std::wstring& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  CopyHintToTip();
  UpdateTrayIcon();
}

void TTrayIcon::SetIcon(const ui::TIcon& icon) {
  if (&icon == &icon_) return;
  icon_.Assign(icon.Handle());
  icon_data_.hIcon = icon_.Handle();
  UpdateTrayIcon();
}

// szTip gets the first 63 characters of Hint; a surrogate pair that would be
// split by the cut is left out whole, so the tip stays valid text.
void TTrayIcon::CopyHintToTip() {
  std::fill(std::begin(icon_data_.szTip), std::end(icon_data_.szTip), L'\0');
  size_t n = std::min(hint_.size(), TrayTipMaxLength);
  if (n == TrayTipMaxLength && n < hint_.size() && IS_HIGH_SURROGATE(hint_[n - 1])) --n;
  std::copy_n(hint_.begin(), n, icon_data_.szTip);
  if (hint_.empty())
    icon_data_.uFlags &= ~NIF_TIP;
  else
    icon_data_.uFlags |= NIF_TIP;
}

BOOL TTrayIcon::CallShell(DWORD message) {
  if (ShellNotifyIcon) return ShellNotifyIcon(message, &icon_data_);
  return Shell_NotifyIconW(message, &icon_data_);
}

void TTrayIcon::AddTrayIcon() {
  if (!active_ || !shell_icons_supported_ || icon_shown_) return;
  if (!CallShell(NIM_ADD)) throw ui::OutOfResources(L"Cannot create shell notification icon");
  StopReaddTimer();
  icon_shown_ = true;
  AskVersion4();
  readd_refusal_reported_ = false;
}

// The version holds per icon, and a new task bar knows it no more: asked
// after every add. A shell that refuses it sends the mouse messages alone.
void TTrayIcon::AskVersion4() { version4_ = CallShell(NIM_SETVERSION) != FALSE; }

void TTrayIcon::KeySelect(WPARAM anchor) {
  if (OnKeySelect) OnKeySelect(this, GET_X_LPARAM(anchor), GET_Y_LPARAM(anchor));
}

void TTrayIcon::RemoveTrayIcon() {
  StopReaddTimer();
  if (shell_icons_supported_) CallShell(NIM_DELETE);
  icon_shown_ = false;
}

// A new task bar (Explorer restarted) knows nothing of the icon, but the
// shell sends the same message on other occasions (display changes) while
// the icon is still there, and then refuses the add: a modify tells the two
// apart. When the shell takes neither, it may not be ready yet, so a timer
// tries again a few times; the user hears of it once, not per broadcast.
void TTrayIcon::ReaddTrayIcon(int tries_left) {
  if (!active_ || !shell_icons_supported_) {
    StopReaddTimer();
    return;
  }
  if (CallShell(NIM_ADD) || CallShell(NIM_MODIFY)) {
    StopReaddTimer();
    icon_shown_ = true;
    AskVersion4();
    readd_refusal_reported_ = false;
    return;
  }
  icon_shown_ = false;
  readd_tries_left_ = std::max(tries_left, 0);
  if (readd_tries_left_ > 0)
    SetTimer(HiddenWindow(), kReaddTimer, kReaddDelayMs, nullptr);
  else
    StopReaddTimer();
  if (!readd_refusal_reported_) {
    readd_refusal_reported_ = true;
    throw ui::OutOfResources(L"Cannot create shell notification icon");
  }
}

void TTrayIcon::StopReaddTimer() {
  readd_tries_left_ = 0;
  if (HWND hidden = HiddenWindow()) KillTimer(hidden, kReaddTimer);
}

void TTrayIcon::UpdateTrayIcon() {
  // Also while the icon is not shown: the shell then has nothing to update.
  if (active_ && shell_icons_supported_) CallShell(NIM_MODIFY);
}

void TTrayIcon::AppMinimizeHook(ui::TApplication* sender) {
  // The minimised state and OnMinimize hold even when the shell refuses the
  // icon; the refusal is reported afterwards.
  std::exception_ptr failure;
  if (active_) {
    ShowWindow(ui::Application().Handle(), SW_HIDE);
    if (!icon_shown_) {
      try {
        AddTrayIcon();
      } catch (const ui::OutOfResources&) {
        failure = std::current_exception();
      }
    }
  }
  app_minimized_ = true;
  if (OnMinimize) OnMinimize(sender);
  if (failure) std::rethrow_exception(failure);
}

void TTrayIcon::AppRestoreHook(ui::TApplication* sender) {
  if (active_) {
    ShowWindow(ui::Application().Handle(), SW_RESTORE);
    if (!separate_icon_) RemoveTrayIcon();
  }
  if (OnRestore) OnRestore(sender);
  app_minimized_ = false;
}

TShiftState TTrayIcon::ReadShiftState() const {
  TShiftState shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

void TTrayIcon::DoRightClick() {
  POINT p = CursorPos();
  if (PopupMenu && (!IsWindowVisible(ui::Application().Handle()) || separate_icon_)) {
    UINT command = PopupMenu->Show(p.x, p.y, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, HiddenWindow());
    if (command) {
      if (auto* item = ui::TMenuItem::FindByCommand(static_cast<WORD>(command))) item->Click();
    }
  }
  if (OnRightClick) OnRightClick(this, TMouseButton::Right, 0, p.x, p.y);
}

LRESULT TTrayIcon::TrayWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  POINT p = CursorPos();
  if (msg == TaskbarCreatedMessage() && msg != 0) {
    // Also an icon the shell refused before: a new task bar may take it.
    if (active_ && (app_minimized_ || separate_icon_)) ReaddTrayIcon(kReaddTries);
    return 0;
  }
  if (msg == WM_TIMER && wp == kReaddTimer) {
    if (readd_tries_left_ > 0)
      ReaddTrayIcon(readd_tries_left_ - 1);
    else
      StopReaddTimer();
    return 0;
  }
  if (msg != TrayCallbackMessage) return DefWindowProcW(hwnd, msg, wp, lp);

  // The shell sends a click's follow-up straight after its release, before
  // anything else: whatever comes next settles it. It is noted before the
  // release's handlers run, as they may hold the thread in a menu's loop in
  // which the follow-up arrives.
  const UINT event = LOWORD(lp);
  const UINT follow_up = std::exchange(click_follow_up_, 0);
  if (event == WM_LBUTTONUP) click_follow_up_ = NIN_SELECT;
  if (event == WM_RBUTTONUP) click_follow_up_ = WM_CONTEXTMENU;
  switch (event) {
    case NIN_SELECT:
    case NIN_KEYSELECT:
    case WM_CONTEXTMENU:
      if (event != follow_up) KeySelect(wp);
      break;
    case WM_MOUSEMOVE:
      if (OnMouseMove) OnMouseMove(this, 0, p.x, p.y);
      break;
    case WM_LBUTTONDOWN:
      if (OnMouseDown) OnMouseDown(this, TMouseButton::Left, ReadShiftState(), p.x, p.y);
      left_press_seen_ = true;
      break;
    case WM_LBUTTONUP:
      if (left_press_seen_) {
        left_press_seen_ = false;
        if (OnClick) OnClick(this);
      }
      if (OnMouseUp) OnMouseUp(this, TMouseButton::Left, ReadShiftState(), p.x, p.y);
      break;
    case WM_LBUTTONDBLCLK:
      if (OnDblClick) OnDblClick(this);
      break;
    case WM_RBUTTONDOWN:
      if (OnMouseDown) OnMouseDown(this, TMouseButton::Right, ReadShiftState(), p.x, p.y);
      break;
    case WM_RBUTTONUP:
      if (OnMouseUp) OnMouseUp(this, TMouseButton::Right, ReadShiftState(), p.x, p.y);
      DoRightClick();
      break;
    default:
      break;
  }
  return 0;
}
