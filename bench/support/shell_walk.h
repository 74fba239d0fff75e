#pragma once
// What the shell folder benchmarks share: the benchmark folders that
// scripts/bench makes (PW_BENCH_DATA\N holds N empty files) and the bare walk
// of a folder, the floor of any fill of it: one IEnumIDList walk (folders and
// files together) with one parsing name per child.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>

#include "ui/Com.h"

namespace bench {

// PW_BENCH_DATA\n when it is a folder; empty otherwise.
inline std::wstring ShellDataFolder(size_t n) {
  wchar_t data[MAX_PATH];
  DWORD len = GetEnvironmentVariableW(L"PW_BENCH_DATA", data, MAX_PATH);
  if (len == 0 || len >= MAX_PATH) return {};
  std::wstring dir = std::wstring(data) + L"\\" + std::to_wstring(n);
  DWORD attrs = GetFileAttributesW(dir.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return dir;
}

// A folder's absolute list and its bound interface; false when either fails.
inline bool BindShellFolder(IShellFolder* desktop, std::wstring path, ui::CoTaskMem<ITEMIDLIST>& absolute,
                            ui::ComPtr<IShellFolder>& folder) {
  return SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, path.data(), nullptr, absolute.put(), nullptr)) &&
         SUCCEEDED(desktop->BindToObject(absolute.get(), nullptr, IID_PPV_ARGS(folder.GetAddressOf())));
}

// The bare walk: children walked that gave a parsing name.
inline size_t BareShellWalk(IShellFolder* folder) {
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

}  // namespace bench
