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
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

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
  return 0;
}
