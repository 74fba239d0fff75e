// CPU time of an idle Pathwick.exe over 30 seconds, beside that of the bare
// tray program (bench_bare_tray.exe: a hidden window, one notification icon,
// a message loop) measured over the same seconds. Both are started as
// children; their user plus kernel time (GetProcessTimes) is taken once they
// have settled and again 30 s later.
//
//   bench idle.pathwick VALUE ms
//   bench idle.bare VALUE ms
#include <windows.h>

#include <cstdio>

#include "support/process.h"

namespace {

double CpuMs(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
  auto ticks = [](FILETIME f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

}  // namespace

int wmain() {
  bench::TrayChild pathwick, bare;
  if (!pathwick.Start(bench::PathwickExe())) {
    std::printf("bench idle.pathwick FAILED ms (cannot start Pathwick.exe)\n");
    return 1;
  }
  if (!bare.Start(bench::BareTrayExe())) {
    std::printf("bench idle.bare FAILED ms (cannot start the bare tray program)\n");
    return 1;
  }
  WaitForInputIdle(pathwick.Process(), 10000);
  WaitForInputIdle(bare.Process(), 10000);
  Sleep(3000);  // start-up done, the watcher waiting
  double p0 = CpuMs(pathwick.Process()), b0 = CpuMs(bare.Process());
  const DWORD kIdleMs = 30000;
  Sleep(kIdleMs);
  double p1 = CpuMs(pathwick.Process()), b1 = CpuMs(bare.Process());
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
  pathwick.EndSession(10000);
  bare.EndSession(10000);
  return 0;
}
