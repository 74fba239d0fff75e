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
// The shell's "rename" command is never offered: it renames in a view of a
// folder, which a menu does not have, so choosing it would run nothing.

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/ShellRoutines.h"
#include "ui/Com.h"
#include "ui/Handles.h"

// How a menu is shown.
struct TContextMenuPlacement {
  // Screen coordinates of the menu's top left corner; the cursor when empty.
  std::optional<POINT> At;
  // Shown from inside another open menu of the thread: tracked as a nested
  // menu; a command chosen in it closes every open menu and is handed back
  // to the caller, to run once the menus have closed (a dialog the command
  // shows then comes to the front and takes the first click, which an open
  // menu would have taken).
  bool Nested = false;
};

// A command of the program's own in an object menu, below the shell's (after
// a separator), with an identifier above the handler's range: chosen, Run
// runs instead of a command of the handler's, as a shell command would run
// (at once, or handed back from a nested menu).
struct TOwnCommand {
  std::wstring Caption;
  std::function<void()> Run;
};

// A command chosen in a nested menu, not yet run. It holds the handler and
// the menu it filled (each with a reference of its own) until it runs or
// goes; empty when nothing was chosen.
class TContextCommand {
 public:
  TContextCommand() = default;
  TContextCommand(HWND owner, ui::ComPtr<IContextMenu> handler, ui::UniqueMenu menu, UINT id)
      : owner_(owner), handler_(std::move(handler)), menu_(std::move(menu)), id_(id) {}
  // The object's default action instead of the handler's command (its
  // "open", which the shell's handler may accept and not run).
  TContextCommand(HWND owner, ui::ComPtr<IContextMenu> handler, ui::ComPtr<IShellFolder> folder, UniquePidl relative)
      : owner_(owner), handler_(std::move(handler)), folder_(std::move(folder)), relative_(std::move(relative)) {}
  // One of the program's own commands.
  explicit TContextCommand(std::function<void()> own) : own_(std::move(own)) {}
  TContextCommand(TContextCommand&&) noexcept = default;
  TContextCommand& operator=(TContextCommand&&) noexcept = default;
  TContextCommand(const TContextCommand&) = delete;
  TContextCommand& operator=(const TContextCommand&) = delete;
  explicit operator bool() const { return handler_ != nullptr || own_ != nullptr; }
  // Runs the command as the shell would (RunContextMenuCommand), or the
  // object's default action (InvokeDefaultVerb) for its "open", once; the
  // object is empty afterwards, also when the command raises. What it shows
  // is owned by the window the menu was shown for.
  void Run();

 private:
  HWND owner_ = nullptr;
  ui::ComPtr<IContextMenu> handler_;
  ui::UniqueMenu menu_;
  UINT id_ = 0;
  ui::ComPtr<IShellFolder> folder_;  // set for the default action
  UniquePidl relative_;
  std::function<void()> own_;  // set for one of the program's own commands
};

// Each menu below returns the command chosen in it when placement.Nested is
// set (empty when nothing was chosen); otherwise the command has run before
// the call returns, and the result is empty.

// The object menu: a title line (the path when it has three characters or
// fewer, else its last component and ":"), a separator, the shell's commands.
// relative is the object's list relative to folder; path serves the title.
// own are the program's commands below the shell's.
TContextCommand ShowContextMenu(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path,
                                const TContextMenuPlacement& placement = {},
                                const std::vector<TOwnCommand>& own = {});
// The object menu of the object whose absolute list is absolute, asked of
// the folder that lists it; path serves the title only. Nothing when the
// list cannot be bound to its folder.
TContextCommand ShowContextMenuOf(HWND owner, const ITEMIDLIST* absolute, const std::wstring& path,
                                  const TContextMenuPlacement& placement = {},
                                  const std::vector<TOwnCommand>& own = {});
TContextCommand ShowContextMenuOnPath(HWND owner, const std::wstring& path,
                                      const TContextMenuPlacement& placement = {},
                                      const std::vector<TOwnCommand>& own = {});
// The link menu: the link's name and " properties :", a separator, the five
// property lines (disabled but drawn in normal text), a separator, then the
// shell's commands for the link file at path.
TContextCommand ShowLinkContextMenuOnPath(HWND owner, const std::wstring& path,
                                          const TContextMenuPlacement& placement = {},
                                          const std::vector<TOwnCommand>& own = {});
