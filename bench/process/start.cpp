// Start-up of Pathwick.exe beside that of the bare tray program: the time from
// just before CreateProcessW until the notification area holds the program's
// icon, watched from outside the same way for both (see TrayChild). Both
// pay the same process creation under Wine, so the ratio shows what
// Pathwick.exe adds before its icon is there. Runs alternate between the
// two; each program runs once to warm the caches first; figures are medians.
//
//   bench start.pathwick VALUE ms      icon in the tray
//   bench start.bare VALUE ms
//   ratio start.tray VALUE
//   bench start.pathwick.ready VALUE ms  icon in the tray and waiting for input
//   bench start.bare.ready VALUE ms
//
// Then the second start: a program started while the one before it is
// ending (Pathwick.exe told "/exit" by a start of its own, the bare program
// its Exit chosen), timed from its creation until its icon is in the tray
// and WaitForInputIdle returns:
//   bench start.second.pathwick VALUE ms
//   bench start.second.bare VALUE ms
//   ratio start.idle VALUE
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/bare_tray.h"
#include "support/process.h"

namespace {

constexpr int kRuns = 9;
constexpr DWORD kStartTimeoutMs = 20000;

struct Program {
  const char* name;
  std::wstring exe;
  std::vector<double> icon, ready;
};

// One start and clean end; false (with the reason on stderr) when the program
// does not come up or does not go.
bool RunOnce(Program& p, bool keep) {
  bench::TrayChild child;
  if (!child.Start(p.exe)) {
    std::fprintf(stderr, "%s: cannot start %ls (error %lu)\n", p.name, p.exe.c_str(), GetLastError());
    return false;
  }
  bench::TrayChild::StartTimes t = child.WaitStarted(kStartTimeoutMs);
  if (t.icon < 0) {
    std::fprintf(stderr, "%s: no icon in the tray within %lu ms%s\n", p.name,
                 static_cast<unsigned long>(kStartTimeoutMs), child.Running() ? "" : " (the process ended)");
    return false;
  }
  if (keep) {
    p.icon.push_back(t.icon);
    if (t.ready >= 0) p.ready.push_back(t.ready);
  }
  return child.EndSession(10000);
}

// The program before ends the way a user ends it, and the next one starts
// straight after: its start figure, or a negative one (with the reason on
// stderr) when it does not come up.
double SecondStart(Program& p, bool bare) {
  bench::TrayChild before;
  if (!before.Start(p.exe) || before.WaitStarted(kStartTimeoutMs).ready < 0) {
    std::fprintf(stderr, "%s: the first start does not come up\n", p.name);
    return -1;
  }
  if (bare) {
    for (HWND hwnd : before.TopLevelWindows()) PostMessageW(hwnd, WM_COMMAND, bench::kBareExitCommand, 0);
  } else {
    bench::TrayChild exit;
    if (!exit.Start(p.exe, L"/exit") || WaitForSingleObject(exit.Process(), kStartTimeoutMs) != WAIT_OBJECT_0) {
      std::fprintf(stderr, "%s: \"/exit\" does not end\n", p.name);
      return -1;
    }
  }
  bench::TrayChild next;
  if (!next.Start(p.exe)) return -1;
  bench::TrayChild::StartTimes t = next.WaitStarted(kStartTimeoutMs);
  if (t.ready < 0) {
    std::fprintf(stderr, "%s: the second start is not in the tray and idle within %lu ms%s\n", p.name,
                 static_cast<unsigned long>(kStartTimeoutMs), next.Running() ? "" : " (the process ended)");
    return -1;
  }
  WaitForSingleObject(before.Process(), kStartTimeoutMs);
  next.EndSession(10000);
  return t.ready;
}

}  // namespace

int wmain() {
  Program pathwick{"start.pathwick", bench::PathwickExe(), {}, {}};
  Program bare{"start.bare", bench::BareTrayExe(), {}, {}};
  for (int run = 0; run <= kRuns; ++run) {
    for (Program* p : {&bare, &pathwick}) {
      if (!RunOnce(*p, run > 0)) {
        std::printf("bench %s FAILED ms\n", p->name);
        return 1;
      }
      Sleep(200);  // let the tray settle after the icon went
    }
  }
  double p = bench::Median(pathwick.icon), b = bench::Median(bare.icon);
  std::printf("bench start.pathwick %.1f ms\n", p);
  std::printf("bench start.bare %.1f ms\n", b);
  std::printf("ratio start.tray %.2f\n", b > 0 ? p / b : 0.0);
  std::printf("bench start.pathwick.ready %.1f ms\n", bench::Median(pathwick.ready));
  std::printf("bench start.bare.ready %.1f ms\n", bench::Median(bare.ready));
  std::fflush(stdout);

  std::vector<double> second_pathwick, second_bare;
  for (int run = 0; run < kRuns; ++run) {
    for (Program* q : {&bare, &pathwick}) {
      const double t = SecondStart(*q, q == &bare);
      if (t < 0) {
        std::printf("bench start.second.%s FAILED ms\n", q == &bare ? "bare" : "pathwick");
        return 1;
      }
      (q == &bare ? second_bare : second_pathwick).push_back(t);
      Sleep(200);
    }
  }
  const double sp = bench::Median(second_pathwick), sb = bench::Median(second_bare);
  std::printf("bench start.second.pathwick %.1f ms\n", sp);
  std::printf("bench start.second.bare %.1f ms\n", sb);
  std::printf("ratio start.idle %.2f\n", sb > 0 ? sp / sb : 0.0);
  std::fflush(stdout);
  return 0;
}
