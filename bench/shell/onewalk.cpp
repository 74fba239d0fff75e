// The one-walk listing of a folder (TFolderChildren::Walk: one enumeration,
// the folder bit, sort keys, both groups sorted) against the bare walk of the
// same folder (support/shell_walk.h), on folders of 10,000 and 100,000 files
// from scripts/bench; each folder is bound before the clock starts, best of
// three. Before that, the memory a 100,000-child result holds: the working
// set with the result kept less the working set before the walk, per child,
// once after a bare walk of the same folder (the figure) and once on the
// first walk of it ("cold"); a walk of the 10,000 folder beforehand loads the
// code and the locale's tables.
//
//   bench onewalk.N VALUE ms
//   bench onewalk.N.per_child VALUE us
//   ratio onewalk.walk.N VALUE            onewalk.N / bare walk of N
//   bench onewalk.kept.bytes_per_child VALUE bytes
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "shell/FolderWalk.h"
#include "support/process.h"
#include "support/shell_walk.h"
#include "ui/Com.h"

namespace {

size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  return GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc) ? pmc.WorkingSetSize : 0;
}

struct Bound {
  ui::CoTaskMem<ITEMIDLIST> abs;
  ui::ComPtr<IShellFolder> folder;
};

}  // namespace

int wmain() {
  ui::ComInit com;
  ui::ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.GetAddressOf()))) return 1;
  const size_t sizes[] = {10000, 100000};
  Bound bound[2];
  for (int i = 0; i < 2; ++i) {
    std::wstring dir = bench::ShellDataFolder(sizes[i]);
    if (dir.empty()) {
      std::printf("note onewalk.%zu no folder of %zu files: run through scripts/bench (PW_BENCH_DATA)\n", sizes[i],
                  sizes[i]);
      return 0;
    }
    if (!bench::BindShellFolder(desktop.Get(), dir, bound[i].abs, bound[i].folder)) {
      std::printf("bench onewalk.%zu FAILED ms (cannot bind %ls)\n", sizes[i], dir.c_str());
      return 1;
    }
  }

  // Memory first, before the timed walks have grown the heap. The shell's
  // enumerator builds its own list of the whole folder and frees it when it
  // goes, which leaves the heap grown: the first walk of the folder in a
  // process pays that too ("cold"); the figure is what a result holds once
  // the folder has been walked before, as any fill of it has.
  {
    TFolderChildren warm;
    warm.Walk(bound[0].folder.Get(), bound[0].abs.get(), 0);
  }
  IShellFolder* big = bound[1].folder.Get();
  const size_t cold_before = WorkingSet();
  auto kept = std::make_unique<TFolderChildren>();
  kept->Walk(big, bound[1].abs.get(), 0);
  const size_t cold_after = WorkingSet();
  kept.reset();
  bench::BareShellWalk(big);
  const size_t before = WorkingSet();
  kept = std::make_unique<TFolderChildren>();
  kept->Walk(big, bound[1].abs.get(), 0);
  const size_t after = WorkingSet();
  if (kept->FileCount() != sizes[1]) {
    std::printf("bench onewalk.kept.bytes_per_child FAILED bytes (%zu files listed)\n", kept->FileCount());
    return 1;
  }
  size_t key_bytes = 0, list_bytes = 0;
  for (size_t i = 0; i < kept->FileCount(); ++i) {
    key_bytes += kept->Key(kept->File(i)).size();
    list_bytes += ItemIdListSize(kept->IdList(kept->File(i)));
  }
  auto per_child = [&](size_t from, size_t to) {
    return static_cast<double>(to > from ? to - from : 0) / static_cast<double>(sizes[1]);
  };
  std::printf("bench onewalk.kept.bytes_per_child %.1f bytes\n", per_child(before, after));
  std::printf("note onewalk.kept.cold %.1f bytes per child on the first walk of the folder in the process\n",
              per_child(cold_before, cold_after));
  std::printf("note onewalk.kept held per child: identifier list %.1f bytes, sort key %.1f bytes, record %zu bytes\n",
              static_cast<double>(list_bytes) / static_cast<double>(sizes[1]),
              static_cast<double>(key_bytes) / static_cast<double>(sizes[1]), sizeof(TFolderChild) + sizeof(uint32_t));
  std::fflush(stdout);
  kept.reset();

  int status = 0;
  for (int i = 0; i < 2; ++i) {
    const size_t n = sizes[i];
    IShellFolder* folder = bound[i].folder.Get();
    double walk_best = 1e300, one_best = 1e300;
    size_t named = 0, listed = 0;
    for (int run = 0; run < 3; ++run) {
      double t0 = bench::NowMs();
      named = bench::BareShellWalk(folder);
      walk_best = std::min(walk_best, bench::NowMs() - t0);
      TFolderChildren walk;
      t0 = bench::NowMs();
      walk.Walk(folder, bound[i].abs.get(), 0);
      one_best = std::min(one_best, bench::NowMs() - t0);
      listed = walk.FolderCount() + walk.FileCount();
    }
    if (named != n || listed != n) {
      std::printf("bench onewalk.%zu FAILED ms (%zu walked, %zu listed)\n", n, named, listed);
      status = 1;
      continue;
    }
    std::printf("bench onewalk.%zu %.1f ms\n", n, one_best);
    std::printf("bench onewalk.%zu.per_child %.2f us\n", n, one_best * 1000.0 / static_cast<double>(n));
    std::printf("ratio onewalk.walk.%zu %.3f\n", n, one_best / walk_best);
    std::fflush(stdout);
  }
  return status;
}
