// The yardstick the process benchmarks hold Pathwick.exe against: a bare tray
// program, with a hidden window, one notification icon and a message loop and
// nothing else. A GUI program linked like Pathwick.exe, so that start-up and
// footprint differ only by what Pathwick.exe does on top.
//
// It ends the way Pathwick.exe does when the session ends (WM_ENDSESSION),
// and also on WM_CLOSE.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace {

const UINT kTrayCallback = WM_USER + 1;

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      if (wp) PostQuitMessage(0);
      return 0;
    case WM_CLOSE: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = inst;
  wc.lpszClassName = L"PathwickBenchBareTray";
  RegisterClassExW(&wc);
  HWND hwnd =
      CreateWindowExW(0, wc.lpszClassName, L"bare tray", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, inst, nullptr);
  if (!hwnd) return 1;
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = hwnd;
  nid.uID = 0;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = kTrayCallback;
  nid.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wcscpy(nid.szTip, L"bare");
  if (!Shell_NotifyIconW(NIM_ADD, &nid)) return 2;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Shell_NotifyIconW(NIM_DELETE, &nid);
  DestroyWindow(hwnd);
  return 0;
}
