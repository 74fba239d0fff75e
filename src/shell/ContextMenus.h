#pragma once
// The shell's context menus of a file-system object and of a link file,
// shown for one choice. owner is the window the menu and the shell's handler
// belong to; ui::kAfterPopupMessage is posted to the application window after
// every showing.
//
// While a menu is tracked, the owner's WM_INITMENUPOPUP, WM_MEASUREITEM,
// WM_DRAWITEM and WM_MENUCHAR for the menu's own items and submenus are handed
// to the handler (IContextMenu3, else IContextMenu2), which fills and draws
// its "Open with", "Send to" and "New" submenus; messages about any other
// menu go on to the owner as before. This needs the owner to be a window of
// the ui layer (ui::TWinControl); for another window nothing is forwarded.
// With Shift held the handler is asked for its extended commands as well.

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>

// How a menu is shown.
struct TContextMenuPlacement {
  // Screen coordinates of the menu's top left corner; the cursor when empty.
  std::optional<POINT> At;
  // Shown from inside another open menu of the thread: tracked as a nested
  // menu, and once a command of it has run, every open menu is closed.
  bool Nested = false;
};

// The object menu: a title line (the path when it has three characters or
// fewer, else its last component and ":"), a separator, the shell's commands.
// relative is the object's list relative to folder; path serves the title.
void ShowContextMenu(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path,
                     const TContextMenuPlacement& placement = {});
void ShowContextMenuOnPath(HWND owner, const std::wstring& path, const TContextMenuPlacement& placement = {});
// The link menu: the link's name and " properties :", a separator, the five
// property lines (disabled but drawn in normal text), a separator, then the
// shell's commands for the link file at path.
void ShowLinkContextMenuOnPath(HWND owner, const std::wstring& path, const TContextMenuPlacement& placement = {});
