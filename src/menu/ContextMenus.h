#pragma once
// The shell's context menus for the items of the tray menu and for links.
//
// A right-button press while the tray menu is open reaches the main form as
// WM_RBUTTONDOWN (WMRButtonDown). The item under the cursor is
// SelectedMenuItem, the item owner drawing last painted highlighted. Its
// object is found first by the file-system path guessed from the captions
// (MenuItemPath), or, for a link item, by the link file's path; when that
// path names nothing, by the shell object the item carries.
//
// Each context menu lives for one showing: created, filled by the object's
// context-menu handler with identifiers 1 to 32767, given our own lines at
// the top (identifier 0, so choosing them runs nothing), stripped of the
// "Send To" block, tracked with TPM_RETURNCMD, and the chosen command run as
// the shell would. WM_USER is posted to the application window after every
// showing.

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "ui/menu.h"

// The number of ancestors of an item: 0 for the root of a popup menu.
int MenuItemDepth(const ui::TMenuItem* item);
// The path guessed from the captions: the drive of the top-level ancestor
// ("Local Disk (C:)" gives "C:"), then the captions below the top level
// ("There is more..." items left out). Always ends in "\".
std::wstring MenuItemPath(const ui::TMenuItem* item);

// The object menu: a title line (the path when it has three characters or
// fewer, else its last component and ":"), a separator, the shell's commands.
// relative is the object's list relative to folder; path serves the title.
void ShowContextMenu(IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path);
void ShowContextMenuOnPath(const std::wstring& path);
// The link menu: the link's name and " properties :", a separator, the five
// property lines (disabled but drawn in normal text), a separator, then the
// shell's commands for the link file.
void ShowLinkContextMenu(IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path);
void ShowLinkContextMenuOnPath(const std::wstring& path);
