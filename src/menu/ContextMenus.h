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
// The menus themselves are the shell's (shell/ContextMenus.h), owned by the
// main form's window.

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
