// Keeps a prefix's desktop process alive for a whole test run: a hidden
// window and a message loop, ended by wineserver -k.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HWND hwnd = CreateWindowExW(0, L"STATIC", L"pathwick-keepalive", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  (void)hwnd;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
