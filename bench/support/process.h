#pragma once
// Tray programs run as child processes and watched from outside, the same way
// for Pathwick.exe and for the bare tray program (bench_bare_tray.exe) it is
// held against. Only Win32 calls: what the program looks like inside does not
// matter here, only its process, its windows and its notification icon.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// Milliseconds on the performance counter.
inline double NowMs() {
  static const double freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / freq;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The folder of this benchmark executable (build/<arch>/bench).
inline std::wstring BenchFolder() {
  wchar_t path[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L'\\'));
}

// The built program, one folder above the benchmarks.
inline std::wstring PathwickExe() {
  std::wstring folder = BenchFolder();
  return folder.substr(0, folder.find_last_of(L'\\')) + L"\\Pathwick.exe";
}

// The bare tray program, in a subfolder so that scripts/bench does not run it
// as a benchmark.
inline std::wstring BareTrayExe() { return BenchFolder() + L"\\support\\bench_bare_tray.exe"; }

// A program started as a child, ended (by force if it must) when the object
// goes, so that no run leaves a process behind.
class TrayChild {
 public:
  TrayChild() = default;
  TrayChild(const TrayChild&) = delete;
  TrayChild& operator=(const TrayChild&) = delete;
  ~TrayChild() {
    if (Running()) {
      TerminateProcess(pi_.hProcess, 1);
      WaitForSingleObject(pi_.hProcess, 5000);
    }
    if (pi_.hThread) CloseHandle(pi_.hThread);
    if (pi_.hProcess) CloseHandle(pi_.hProcess);
  }

  // Starts exe in its own folder; the clock of the start figures starts here,
  // before the process exists.
  bool Start(const std::wstring& exe, const std::wstring& arguments = {}) {
    std::wstring cmd = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    std::wstring dir = exe.substr(0, exe.find_last_of(L'\\'));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    started_ = NowMs();
    return CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi_) != 0;
  }

  bool Running() const { return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
  HANDLE Process() const { return pi_.hProcess; }

  std::vector<HWND> TopLevelWindows() const {
    Search search{pi_.dwProcessId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  // Whether the notification area holds an icon of this process: it answers
  // NIM_MODIFY (changing nothing) only for an icon it has, so this asks the
  // tray itself rather than the program. Both programs' icons have ID 0.
  bool TrayHasIcon() const {
    for (HWND hwnd : TopLevelWindows()) {
      NOTIFYICONDATAW nid{};
      nid.cbSize = sizeof nid;
      nid.hWnd = hwnd;
      nid.uID = 0;
      if (Shell_NotifyIconW(NIM_MODIFY, &nid)) return true;
    }
    return false;
  }

  struct StartTimes {
    double icon = -1;   // ms from Start until the tray holds the icon
    double ready = -1;  // ms until, besides, the process waits for input
  };
  // Watches the start from outside, polling every millisecond or so.
  StartTimes WaitStarted(DWORD timeout_ms) const {
    StartTimes t;
    while (NowMs() - started_ < timeout_ms && Running()) {
      if (t.icon < 0 && TrayHasIcon()) t.icon = NowMs() - started_;
      if (t.icon >= 0 && WaitForInputIdle(pi_.hProcess, 0) == 0) {
        t.ready = NowMs() - started_;
        break;
      }
      Sleep(1);
    }
    return t;
  }

  // Working set in kB (Wine reports it as the Linux resident set).
  double WorkingSetKb() const {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(pi_.hProcess, &pmc, sizeof pmc)) return -1;
    return static_cast<double>(pmc.WorkingSetSize) / 1024.0;
  }

  // Ends the program as the end of a session does: every top-level window
  // of the process is asked WM_QUERYENDSESSION, then told WM_ENDSESSION.
  // True when it ended by itself within the time; otherwise it is ended by
  // force and the reason goes to stderr.
  bool EndSession(DWORD timeout_ms) {
    if (!Running()) return false;
    std::vector<HWND> windows = TopLevelWindows();
    for (HWND hwnd : windows) {
      DWORD_PTR result = 0;
      SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 2000, &result);
    }
    for (HWND hwnd : windows) {
      DWORD_PTR result = 0;
      SendMessageTimeoutW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 2000, &result);
    }
    if (WaitForSingleObject(pi_.hProcess, timeout_ms) != WAIT_OBJECT_0) {
      std::fprintf(stderr, "process %lu did not end on WM_ENDSESSION: ended by force\n",
                   static_cast<unsigned long>(pi_.dwProcessId));
      TerminateProcess(pi_.hProcess, 1);
      WaitForSingleObject(pi_.hProcess, 5000);
      return false;
    }
    return true;
  }

 private:
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
  };
  static BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == s->pid) s->found.push_back(hwnd);
    return TRUE;
  }

  PROCESS_INFORMATION pi_{};
  double started_ = 0;
};

}  // namespace bench
