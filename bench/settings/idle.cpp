// CPU time of an idle Pathwick.exe over 30 seconds, beside that of a bare
// tray program (a hidden window, one notification icon, a message loop: this
// same executable started with "--bare-tray") measured over the same
// seconds. Both are started as children; their user plus kernel time
// (GetProcessTimes) is taken once they have settled and again 30 s later.
//
//   bench idle.pathwick VALUE ms
//   bench idle.bare VALUE ms
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "ui/handles.h"

namespace {

const UINT kTrayCallback = WM_USER + 1;

int RunBareTray() {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = inst;
  wc.lpszClassName = L"PathwickBenchBareTray";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"bare tray", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, inst,
                              nullptr);
  if (!hwnd) return 1;
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = hwnd;
  nid.uID = 0;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = kTrayCallback;
  nid.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wcscpy(nid.szTip, L"bare");
  Shell_NotifyIconW(NIM_ADD, &nid);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Shell_NotifyIconW(NIM_DELETE, &nid);
  DestroyWindow(hwnd);
  return 0;
}

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L'\\'));
}

struct Child {
  PROCESS_INFORMATION pi{};
  ui::UniqueKernelHandle process, thread;
  bool Start(const std::wstring& exe, const std::wstring& args) {
    std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring dir = exe.substr(0, exe.find_last_of(L'\\'));
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi))
      return false;
    process.reset(pi.hProcess);
    thread.reset(pi.hThread);
    return true;
  }
  double CpuMs() const {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) return -1;
    auto ticks = [](FILETIME f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
  }
  bool Running() const { return process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT; }
  ~Child() {
    if (Running()) {
      TerminateProcess(process.get(), 0);
      WaitForSingleObject(process.get(), 5000);
    }
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wcscmp(argv[1], L"--bare-tray") == 0) return RunBareTray();

  std::wstring folder = ExeFolder();
  std::wstring parent = folder.substr(0, folder.find_last_of(L'\\'));
  wchar_t self[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));

  Child pathwick, bare;
  if (!pathwick.Start(parent + L"\\Pathwick.exe", L"")) {
    std::printf("bench idle.pathwick FAILED ms (cannot start Pathwick.exe)\n");
    return 1;
  }
  if (!bare.Start(self, L"--bare-tray")) {
    std::printf("bench idle.bare FAILED ms (cannot start the bare tray program)\n");
    return 1;
  }
  WaitForInputIdle(pathwick.process.get(), 10000);
  WaitForInputIdle(bare.process.get(), 10000);
  Sleep(3000);  // start-up done, the watcher waiting
  double p0 = pathwick.CpuMs(), b0 = bare.CpuMs();
  const DWORD kIdleMs = 30000;
  Sleep(kIdleMs);
  double p1 = pathwick.CpuMs(), b1 = bare.CpuMs();
  bool alive = pathwick.Running() && bare.Running();
  std::printf("bench idle.pathwick %.1f ms\n", p1 - p0);
  std::printf("bench idle.bare %.1f ms\n", b1 - b0);
  // Target: no more than the bare program's plus 0.1 % of one core.
  double allowance = kIdleMs * 0.001;
  std::printf("# idle over %lu ms: Pathwick %.1f ms, bare %.1f ms, allowance %.1f ms: %s%s\n",
              static_cast<unsigned long>(kIdleMs), p1 - p0, b1 - b0, allowance,
              (p1 - p0) <= (b1 - b0) + allowance ? "within target" : "OVER TARGET",
              alive ? "" : " (a child ended early)");
  std::fflush(stdout);
  return 0;
}
