#pragma once
// Helpers of the shell tests: identifier lists straight from the shell (not
// through the routines under test) and byte comparison of lists.

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "shell/ShellRoutines.h"
#include "support/helpers.h"
#include "ui/Strings.h"

namespace shelltest {

using testsupport::ParseAbsolute;

// The folder interface of a file-system folder, bound from the desktop.
inline ui::ComPtr<IShellFolder> BindFolder(const ITEMIDLIST* absolute) {
  ui::ComPtr<IShellFolder> desktop, folder;
  SHGetDesktopFolder(desktop.GetAddressOf());
  if (ItemIdListSize(absolute) == 2) return desktop;
  desktop->BindToObject(absolute, nullptr, IID_PPV_ARGS(folder.GetAddressOf()));
  return folder;
}

// A special folder's list (into list) and its folder interface; null when
// the shell has neither.
inline ui::ComPtr<IShellFolder> BindSpecialFolder(int csidl, UniquePidl& list) {
  list.reset();
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, list.put())) || !list) return {};
  return BindFolder(list.get());
}

inline std::vector<BYTE> Bytes(const ITEMIDLIST* list) {
  auto* p = reinterpret_cast<const BYTE*>(list);
  return list ? std::vector<BYTE>(p, p + ItemIdListSize(list)) : std::vector<BYTE>();
}

// Number of items in a list.
inline int ItemCount(const ITEMIDLIST* list) {
  int n = 0;
  for (auto* p = reinterpret_cast<const BYTE*>(list); p && *reinterpret_cast<const USHORT*>(p);
       p += *reinterpret_cast<const USHORT*>(p))
    ++n;
  return n;
}

inline std::wstring ParsingNameIn(IShellFolder* folder, const ITEMIDLIST* child) {
  STRRET sr{};
  if (folder->GetDisplayNameOf(child, SHGDN_FORPARSING, &sr) != S_OK) return L"<none>";
  return StrRetToString(sr, child);
}

inline bool SameAsciiCase(const std::wstring& a, const std::wstring& b) {
  return ui::AsciiUpper(a) == ui::AsciiUpper(b);
}

inline bool RunningUnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

}  // namespace shelltest
