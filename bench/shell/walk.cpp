// The floor of a shell folder fill: one walk of the folder's IEnumIDList
// (folders and files together) with one parsing name per child, which any
// fill of that folder must at least do. Folders of 10,000 and 100,000 files
// from scripts/bench (PW_BENCH_DATA); the folder is bound before the clock
// starts. Best of three.
//
//   bench walk.N VALUE ms
//   bench walk.N.per_child VALUE us
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "support/process.h"
#include "support/shell_walk.h"
#include "ui/Com.h"

int wmain() {
  ui::ComInit com;
  ui::ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.GetAddressOf()))) return 1;
  int status = 0;
  for (size_t n : {size_t(10000), size_t(100000)}) {
    std::wstring dir = bench::ShellDataFolder(n);
    if (dir.empty()) {
      std::printf("note walk.%zu no folder of %zu files: run through scripts/bench (PW_BENCH_DATA)\n", n, n);
      continue;
    }
    ui::CoTaskMem<ITEMIDLIST> abs;
    ui::ComPtr<IShellFolder> folder;
    if (!bench::BindShellFolder(desktop.Get(), dir, abs, folder)) {
      std::printf("bench walk.%zu FAILED ms (cannot bind %ls)\n", n, dir.c_str());
      status = 1;
      continue;
    }
    double best = 1e300;
    size_t named = 0;
    for (int run = 0; run < 3; ++run) {
      double t0 = bench::NowMs();
      named = bench::BareShellWalk(folder.Get());
      best = std::min(best, bench::NowMs() - t0);
    }
    if (named != n) {
      std::printf("bench walk.%zu FAILED ms (%zu children named)\n", n, named);
      status = 1;
      continue;
    }
    std::printf("bench walk.%zu %.1f ms\n", n, best);
    std::printf("bench walk.%zu.per_child %.2f us\n", n, best * 1000.0 / static_cast<double>(n));
    std::fflush(stdout);
  }
  return status;
}
