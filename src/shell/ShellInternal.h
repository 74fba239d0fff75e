#pragma once
// Helpers shared by the shell routine files; not for use outside src/shell.

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace shell_detail {

// ANSI text of the system code page, up to its first zero or max_bytes.
std::wstring AnsiToWide(const char* text, size_t max_bytes);

// One display name of a child; true (and name set) only when the shell
// answered S_OK.
bool DisplayNameOf(IShellFolder* folder, const ITEMIDLIST* child, SHGDNF kind, std::wstring& name);

// The parsing name of a folder (null: the desktop) with a backslash after it:
// how the parsing names of its children start when they are entries of a
// file-system folder. Empty when the folder has no parsing name.
std::wstring ChildNamePrefix(const ITEMIDLIST* folder_list);

}  // namespace shell_detail
