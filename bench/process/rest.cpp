// Footprint at rest: the working set of Pathwick.exe a few seconds after its
// icon is in the tray, beside that of the bare tray program started and
// measured alongside it. Three rounds, medians.
//
//   bench rss.pathwick VALUE kB
//   bench rss.bare VALUE kB
//   ratio rss.rest VALUE
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

constexpr int kRounds = 3;
constexpr DWORD kRestMs = 3000;

}  // namespace

int wmain() {
  const std::wstring exes[] = {bench::PathwickExe(), bench::BareTrayExe()};
  const char* names[] = {"rss.pathwick", "rss.bare"};
  std::vector<double> kb[2];
  for (int round = 0; round < kRounds; ++round) {
    bench::TrayChild children[2];
    for (int i = 0; i < 2; ++i) {
      if (!children[i].Start(exes[i]) || children[i].WaitStarted(20000).icon < 0) {
        std::fprintf(stderr, "%ls: not started, or no icon in the tray\n", exes[i].c_str());
        std::printf("bench %s FAILED kB\n", names[i]);
        return 1;
      }
    }
    Sleep(kRestMs);
    for (int i = 0; i < 2; ++i) kb[i].push_back(children[i].WorkingSetKb());
    for (auto& child : children) child.EndSession(10000);
  }
  double p = bench::Median(kb[0]), b = bench::Median(kb[1]);
  std::printf("bench rss.pathwick %.0f kB\n", p);
  std::printf("bench rss.bare %.0f kB\n", b);
  std::printf("ratio rss.rest %.2f\n", b > 0 ? p / b : 0.0);
  std::fflush(stdout);
  return 0;
}
