// pw_driver: drives a running Pathwick.exe from outside, for scripts/run.
// Each argument group is one step, run in order:
//   wait-start            until Pathwick's tray window exists
//   cursor X Y            moves the mouse cursor
//   tray left|right       a button release over the tray icon (the shell's callback)
//   wait-menu             until a popup menu is open
//   key VK                a key press into the open popup menu (decimal virtual key)
//   wait-visible CLASS    until a visible top-level window of that class exists
//   wait-exit             until Pathwick's tray window is gone
//   sleep MS
// Exits with 1 when a wait times out.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct FindCtx {
  const wchar_t* cls;
  HWND found;
};

BOOL CALLBACK MatchVisible(HWND h, LPARAM lp) {
  auto* c = reinterpret_cast<FindCtx*>(lp);
  wchar_t name[128];
  GetClassNameW(h, name, 128);
  if (wcscmp(name, c->cls) == 0 && IsWindowVisible(h)) {
    c->found = h;
    return FALSE;
  }
  return TRUE;
}

HWND FindVisible(const wchar_t* cls) {
  FindCtx ctx{cls, nullptr};
  EnumWindows(MatchVisible, reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

bool WaitUntil(bool (*cond)(const wchar_t*), const wchar_t* arg, int ms) {
  for (int t = 0; t < ms; t += 50) {
    if (cond(arg)) return true;
    Sleep(50);
  }
  return cond(arg);
}

HWND TrayWindow() { return FindWindowW(L"PathwickTrayIcon", nullptr); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    std::wstring cmd = argv[i];
    if (cmd == L"wait-start") {
      if (!WaitUntil([](const wchar_t*) { return TrayWindow() != nullptr; }, nullptr, 20000)) {
        std::fprintf(stderr, "pw_driver: Pathwick did not start\n");
        return 1;
      }
    } else if (cmd == L"cursor" && i + 2 < argc) {
      SetCursorPos(_wtoi(argv[i + 1]), _wtoi(argv[i + 2]));
      i += 2;
    } else if (cmd == L"tray" && i + 1 < argc) {
      std::wstring button = argv[++i];
      PostMessageW(TrayWindow(), WM_USER + 1, 0, button == L"right" ? WM_RBUTTONUP : WM_LBUTTONUP);
    } else if (cmd == L"wait-menu") {
      if (!WaitUntil([](const wchar_t*) { return FindVisible(L"#32768") != nullptr; }, nullptr, 10000)) {
        std::fprintf(stderr, "pw_driver: no menu opened\n");
        return 1;
      }
    } else if (cmd == L"key" && i + 1 < argc) {
      UINT vk = static_cast<UINT>(_wtoi(argv[++i]));
      HWND menu = FindVisible(L"#32768");
      PostMessageW(menu, WM_KEYDOWN, vk, 1);
      PostMessageW(menu, WM_KEYUP, vk, 0xC0000001);
      Sleep(200);
    } else if (cmd == L"wait-visible" && i + 1 < argc) {
      const wchar_t* cls = argv[++i];
      if (!WaitUntil([](const wchar_t* c) { return FindVisible(c) != nullptr; }, cls, 10000)) {
        std::fprintf(stderr, "pw_driver: no visible window of class %ls\n", cls);
        return 1;
      }
    } else if (cmd == L"wait-exit") {
      if (!WaitUntil([](const wchar_t*) { return TrayWindow() == nullptr; }, nullptr, 20000)) {
        std::fprintf(stderr, "pw_driver: Pathwick did not end\n");
        return 1;
      }
    } else if (cmd == L"sleep" && i + 1 < argc) {
      Sleep(_wtoi(argv[++i]));
    } else {
      std::fprintf(stderr, "pw_driver: unknown step %ls\n", cmd.c_str());
      return 2;
    }
  }
  return 0;
}
