#pragma once
// The shell's context menus of a file-system object and of a link file,
// shown at the cursor for one choice. owner is the window the menu and the
// shell's handler belong to; ui::kAfterPopupMessage is posted to the
// application window after every showing.

#include <windows.h>
#include <shlobj.h>

#include <string>

// The object menu: a title line (the path when it has three characters or
// fewer, else its last component and ":"), a separator, the shell's commands.
// relative is the object's list relative to folder; path serves the title.
void ShowContextMenu(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path);
void ShowContextMenuOnPath(HWND owner, const std::wstring& path);
// The link menu: the link's name and " properties :", a separator, the five
// property lines (disabled but drawn in normal text), a separator, then the
// shell's commands for the link file.
void ShowLinkContextMenu(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path);
void ShowLinkContextMenuOnPath(HWND owner, const std::wstring& path);
