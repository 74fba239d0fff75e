// The yardstick the process benchmarks hold Pathwick.exe against: a bare tray
// program, with a hidden window, one notification icon, a one-item menu and a
// message loop and nothing else. A GUI program linked like Pathwick.exe, so
// that start-up, footprint and exit differ only by what Pathwick.exe does on
// top.
//
// It ends the way Pathwick.exe does when the session ends (WM_ENDSESSION),
// on WM_CLOSE, and through its own "Exit" item (the menu opens on a button
// release over the icon; the benchmarks post the item's WM_COMMAND), which
// does what a plain tray program does: removes the icon, destroys the window
// and leaves the loop. Started with "/window" it also shows a plain
// top-level window of the settings window's size, which its Exit destroys
// too: the floor of a tray program that ends with a window on screen (the
// desktop repaints what the window covered).
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <utility>

#include "bare_tray.h"

namespace {

const UINT kTrayCallback = WM_USER + 1;

NOTIFYICONDATAW icon_data{};
HWND shown_window = nullptr;

void ShowMenu(HWND hwnd) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING, bench::kBareExitCommand, L"Exit");
  POINT at{};
  GetCursorPos(&at);
  SetForegroundWindow(hwnd);
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr);
  DestroyMenu(menu);
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      if (wp) PostQuitMessage(0);
      return 0;
    case WM_CLOSE: PostQuitMessage(0); return 0;
    case kTrayCallback:
      if (lp == WM_LBUTTONUP || lp == WM_RBUTTONUP) ShowMenu(hwnd);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == bench::kBareExitCommand) {
        Shell_NotifyIconW(NIM_DELETE, &icon_data);
        icon_data.hWnd = nullptr;
        if (shown_window) DestroyWindow(std::exchange(shown_window, nullptr));
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR command_line, int) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = inst;
  wc.lpszClassName = bench::kBareTrayClass;
  RegisterClassExW(&wc);
  HWND hwnd =
      CreateWindowExW(0, wc.lpszClassName, L"bare tray", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, inst, nullptr);
  if (!hwnd) return 1;
  icon_data.cbSize = sizeof icon_data;
  icon_data.hWnd = hwnd;
  icon_data.uID = 0;
  icon_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  icon_data.uCallbackMessage = kTrayCallback;
  icon_data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wcscpy(icon_data.szTip, L"bare");
  if (!Shell_NotifyIconW(NIM_ADD, &icon_data)) return 2;
  if (command_line && wcsstr(command_line, L"/window")) {
    WNDCLASSEXW shown{};
    shown.cbSize = sizeof shown;
    shown.lpfnWndProc = DefWindowProcW;
    shown.hInstance = inst;
    shown.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    shown.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    shown.lpszClassName = bench::kBareShownClass;
    RegisterClassExW(&shown);
    RECT frame{0, 0, bench::kBareShownWidth, bench::kBareShownHeight};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    shown_window =
        CreateWindowExW(0, shown.lpszClassName, L"bare window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, inst, nullptr);
    if (!shown_window) return 3;
    ShowWindow(shown_window, SW_SHOWNORMAL);
    UpdateWindow(shown_window);
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (icon_data.hWnd) Shell_NotifyIconW(NIM_DELETE, &icon_data);
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  return 0;
}
