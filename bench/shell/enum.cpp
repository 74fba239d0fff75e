// Folder listing speed, for folders of 1,000, 10,000 and 100,000 files:
//   find      FindFirstFileW / FindNextFileW, names only (the floor)
//   idlist    a bare IEnumIDList walk asking each child's parsing name
//   shell     EnumShellFolder without icons
//   icons     EnumShellFolder with icons (an icon request per child: slow
//             under Wine, so it only runs where it fits the time budget)
//   keys      EnumShellFolderKeys (the menu engine's first phase)
//   keys+fill EnumShellFolderKeys, then FillShellSpaceObject with icons for
//             every child (icons of ordinary files by type)
// Prints "bench NAME VALUE UNIT" and "ratio NAME VALUE" lines.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/ShellRoutines.h"
#include "ui/Com.h"

namespace {

double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

void Report(const std::string& name, size_t n, double ms) {
  std::printf("bench %s.%zu %.1f ms\n", name.c_str(), n, ms);
  std::printf("bench %s.%zu.per_child %.2f us\n", name.c_str(), n, n ? ms * 1000.0 / static_cast<double>(n) : 0.0);
  std::fflush(stdout);
}

const wchar_t* const kTypes[] = {L"txt", L"dat", L"log", L"ini"};

// A folder of n files. scripts/bench makes them from Linux beforehand and
// names their parent in PW_BENCH_DATA, because Wine's CreateFileW checks the
// whole folder for a name in another case before it makes a new file, which
// makes a folder of 100,000 files take most of an hour. Without it the files
// are made here.
std::wstring PresetFolder(size_t n) {
  wchar_t data[MAX_PATH];
  DWORD len = GetEnvironmentVariableW(L"PW_BENCH_DATA", data, MAX_PATH);
  if (len == 0 || len >= MAX_PATH) return {};
  std::wstring dir = std::wstring(data) + L"\\" + std::to_wstring(n);
  DWORD attrs = GetFileAttributesW(dir.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return dir;
}

std::wstring MakeFolder(size_t n) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring dir = std::wstring(temp) + L"pw_bench_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                     std::to_wstring(n);
  CreateDirectoryW(dir.c_str(), nullptr);
  wchar_t name[64];
  for (size_t i = 0; i < n; ++i) {
    swprintf(name, 64, L"\\file%06zu.%ls", i, kTypes[i % 4]);
    HANDLE h = CreateFileW((dir + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  return dir;
}

void RemoveFolder(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((dir + L"\\" + fd.cFileName).c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

size_t FindListing(const std::wstring& dir) {
  size_t count = 0;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return count;
}

size_t IdListWalk(IShellFolder* folder) {
  size_t count = 0;
  ui::ComPtr<IEnumIDList> items;
  if (folder->EnumObjects(nullptr, SHCONTF_NONFOLDERS, items.GetAddressOf()) != S_OK) return 0;
  for (;;) {
    UniquePidl child;
    if (items->Next(1, reinterpret_cast<LPITEMIDLIST*>(child.put()), nullptr) != S_OK) break;
    STRRET sr{};
    if (folder->GetDisplayNameOf(child.get(), SHGDN_FORPARSING, &sr) == S_OK && !StrRetToString(sr, child.get()).empty())
      ++count;
  }
  return count;
}

}  // namespace

int wmain() {
  ui::ComInit com;
  ui::ComPtr<IShellFolder> desktop;
  SHGetDesktopFolder(desktop.GetAddressOf());
  // An icon request per child costs milliseconds under Wine, growing with the
  // folder (1.6 ms at 1,000 children, 6.9 ms at 10,000): the one-pass icon
  // listing runs at 1,000 only, to keep the run within minutes.
  const size_t kIconCap = 1000;
  double icon_ms_per_child = 0;
  for (size_t n : {size_t(1000), size_t(10000), size_t(100000)}) {
    double t0 = Now();
    std::wstring dir = PresetFolder(n);
    const bool made_here = dir.empty();
    if (made_here) {
      dir = MakeFolder(n);
      std::printf("bench enum.setup.%zu %.1f ms\n", n, Now() - t0);
    }

    std::wstring parse = dir;
    UniquePidl abs;
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, parse.data(), nullptr,
                                         reinterpret_cast<LPITEMIDLIST*>(abs.put()), nullptr))) {
      std::printf("note enum.%zu the folder could not be parsed\n", n);
      if (made_here) RemoveFolder(dir);
      continue;
    }
    ui::ComPtr<IShellFolder> folder;
    desktop->BindToObject(abs.get(), nullptr, IID_PPV_ARGS(folder.GetAddressOf()));

    t0 = Now();
    size_t found = FindListing(dir);
    double find_ms = Now() - t0;
    Report("enum.find", found, find_ms);

    t0 = Now();
    size_t walked = IdListWalk(folder.Get());
    Report("enum.idlist", walked, Now() - t0);

    TShellObjectList list;
    t0 = Now();
    EnumShellFolder(folder.Get(), abs.get(), SHCONTF_NONFOLDERS, list, false, false);
    double shell_ms = Now() - t0;
    Report("enum.shell", list.size(), shell_ms);
    std::printf("ratio enum.shell_vs_find.%zu %.1f\n", n, find_ms > 0 ? shell_ms / find_ms : 0.0);
    list.clear();

    double icons_ms = -1;
    if (n <= kIconCap) {
      t0 = Now();
      EnumShellFolder(folder.Get(), abs.get(), SHCONTF_NONFOLDERS, list, false, true);
      icons_ms = Now() - t0;
      Report("enum.shell_icons", list.size(), icons_ms);
      icon_ms_per_child = icons_ms / static_cast<double>(list.size() ? list.size() : 1);
      list.clear();
    } else {
      std::printf("note enum.shell_icons.%zu skipped: capped at %zu children (at least %.0f s at %.2f ms per child)\n",
                  n, kIconCap, icon_ms_per_child * static_cast<double>(n) / 1000.0, icon_ms_per_child);
    }

    t0 = Now();
    EnumShellFolderKeys(folder.Get(), abs.get(), SHCONTF_NONFOLDERS, list, false);
    double keys_ms = Now() - t0;
    Report("enum.keys", list.size(), keys_ms);
    ResetFileTypeIconCache();
    t0 = Now();
    for (auto& e : list) FillShellSpaceObject(folder.Get(), abs.get(), *e.Object, true);
    double fill_ms = Now() - t0;
    Report("enum.keys_fill_icons", list.size(), keys_ms + fill_ms);
    if (icons_ms > 0) std::printf("ratio enum.keys_fill_icons_vs_shell_icons.%zu %.3f\n", n, (keys_ms + fill_ms) / icons_ms);
    std::fflush(stdout);
    list.clear();

    if (made_here) RemoveFolder(dir);
  }
  return 0;
}
