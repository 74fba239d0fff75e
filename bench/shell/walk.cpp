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
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "ui/com.h"

namespace {

double NowMs() {
  static const double freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / freq;
}

std::wstring DataFolder(size_t n) {
  wchar_t data[MAX_PATH];
  DWORD len = GetEnvironmentVariableW(L"PW_BENCH_DATA", data, MAX_PATH);
  if (len == 0 || len >= MAX_PATH) return {};
  std::wstring dir = std::wstring(data) + L"\\" + std::to_wstring(n);
  DWORD attrs = GetFileAttributesW(dir.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return dir;
}

// Children walked that gave a parsing name.
size_t Walk(IShellFolder* folder) {
  ui::ComPtr<IEnumIDList> items;
  if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, items.GetAddressOf()) != S_OK || !items)
    return 0;
  size_t named = 0;
  for (;;) {
    ui::CoTaskMem<ITEMIDLIST> child;
    if (items->Next(1, child.put(), nullptr) != S_OK || !child) break;
    STRRET sr{};
    if (FAILED(folder->GetDisplayNameOf(child.get(), SHGDN_FORPARSING, &sr))) continue;
    ui::CoTaskMem<wchar_t> name;
    if (SUCCEEDED(StrRetToStrW(&sr, child.get(), name.put())) && name && name.get()[0]) ++named;
  }
  return named;
}

}  // namespace

int wmain() {
  ui::ComInit com;
  ui::ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.GetAddressOf()))) return 1;
  int status = 0;
  for (size_t n : {size_t(10000), size_t(100000)}) {
    std::wstring dir = DataFolder(n);
    if (dir.empty()) {
      std::printf("note walk.%zu no folder of %zu files: run through scripts/bench (PW_BENCH_DATA)\n", n, n);
      continue;
    }
    ui::CoTaskMem<ITEMIDLIST> abs;
    ui::ComPtr<IShellFolder> folder;
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, dir.data(), nullptr, abs.put(), nullptr)) ||
        FAILED(desktop->BindToObject(abs.get(), nullptr, IID_PPV_ARGS(folder.GetAddressOf())))) {
      std::printf("bench walk.%zu FAILED ms (cannot bind %ls)\n", n, dir.c_str());
      status = 1;
      continue;
    }
    double best = 1e300;
    size_t named = 0;
    for (int run = 0; run < 3; ++run) {
      double t0 = NowMs();
      named = Walk(folder.Get());
      best = std::min(best, NowMs() - t0);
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
