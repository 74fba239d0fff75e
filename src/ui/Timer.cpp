/*
 * Drives OnTimer from a message-only window owned by each timer, so ticks arrive through the
 * message loop of the thread that made it. The constructor links window and object through the
 * window's user data, Arm starts the system timer, and WndProc finds the object again and raises
 * the event.
 */
#include "ui/Timer.h"

#include "ui/Application.h"
#include "ui/Errors.h"

namespace ui {
namespace {

const wchar_t kTimerClass[] = L"PathwickTimer";
constexpr UINT_PTR kTimerId = 1;

}  // namespace

TTimer::TTimer(TComponent* owner, UINT interval_ms) : TComponent(owner), interval_(interval_ms) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &TTimer::WndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kTimerClass;
  RegisterClassExW(&wc);  // fails harmlessly when already registered
  HWND hwnd = CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
  if (!hwnd) throw Error(L"Cannot create window: " + SysErrorMessage(GetLastError()));
  window_.reset(hwnd);
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TTimer::~TTimer() {
  if (window_) {
    KillTimer(window_.get(), kTimerId);
    // The window outlives this body, since members are destroyed after it; a late message then
    // finds null instead of a dying object.
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  }
}

void TTimer::SetInterval(UINT interval_ms) {
  interval_ = interval_ms;
  // A disabled timer just remembers the interval until SetEnabled arms it.
  if (enabled_) Arm();
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled_)
    Arm();
  else
    KillTimer(window_.get(), kTimerId);
}

// An interval of 0 is passed on as 1.
void TTimer::Arm() {
  // SetTimer on a running timer replaces it, so the count starts again.
  if (!SetTimer(window_.get(), kTimerId, interval_ ? interval_ : 1, nullptr))
    throw Error(L"Cannot start timer: " + SysErrorMessage(GetLastError()));
}

LRESULT CALLBACK TTimer::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_TIMER || wp != kTimerId) return DefWindowProcW(hwnd, msg, wp, lp);
  auto* self = reinterpret_cast<TTimer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // KillTimer leaves a WM_TIMER already posted in the queue, so a tick can still arrive after
  // disabling and is dropped here.
  if (!self || !self->enabled_ || !self->OnTimer) return 0;
  try {
    self->OnTimer(self);
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
    Application().HandleException(Error(L"Unknown error"));
  }
  return 0;
}

}  // namespace ui
