#pragma once
// Folder menus: "Pathwick.exe /menu <folder>" pops up that folder's cascading
// menu, as a pinned taskbar shortcut asks for it.
//
// The start that asks resolves the folder first (ResolveMenuFolder), so that
// a folder that is not there is refused by that start, with exit code 2,
// before the running copy hears of it; the running copy resolves it again
// when it pops the menu (it may have gone meanwhile), on a thread of its own:
// resolving lists the folder, and a folder that never answers (an offline
// share) holds up that thread only, never the menus, the tray icon or the
// settings window. A later request while one resolves wins; the earlier
// result is dropped when it comes.
//
// The menu is a second engine (menu/TrayMenu.h) with its own popup menu M,
// its own tail ("Open folder", "Settings") and its own hidden owner window,
// which routes the menu's messages to it as the main form routes the tray
// menu's; it shares with the tray menu only the options record, the system
// image list and the measuring canvas, which the main form owns and lends.
//
// One menu at a time. A request (Request, from the hand-over) only notes the
// folder, the latest in place of any earlier one not yet shown, and posts a
// message to the owner window once. The posted message, handed out by the
// loop of a menu open then, closes that menu (the tray menu's or a folder's,
// with EndMenu) and comes again once the loop has ended (the open engine's
// deferred work posts it); then it shows the noted folder, unless a dialog
// box of the program is open (it looks again on a timer until the box has
// gone). A flood of requests shows the last folder asked for, once.
//
// Live contents. The submenus follow their folders as the tray menu's do
// (the folder filler's freshness). The top level is built anew at each
// request, and while it is on screen its folder is watched: a change seen
// while no submenu and no item's context menu is open asks for the same
// folder again at the same place, so the menu closes and opens showing the
// folder as it is now.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "menu/FolderFreshness.h"
#include "menu/TrayMenuHost.h"
#include "options/Options.h"
#include "shell/ShellRoutines.h"
#include "ui/Form.h"
#include "ui/Timer.h"

class TTrayMenu;

namespace app {

// A folder named on the command line: its absolute list, or why it is
// refused ("\"C:\\no such folder\" does not exist."), naming it as given.
struct TMenuFolder {
  SharedPidl List;
  std::wstring Refusal;
};
// Resolves a full path, a shell: name or a parsing name to a folder that can
// be listed: a path must exist and be a folder; any name must be one the
// shell's parser takes, name a folder, and let its entries be listed.
TMenuFolder ResolveMenuFolder(const std::wstring& folder);
// How long the start that asks for a folder's menu waits for the folder.
constexpr DWORD kMenuFolderWaitMs = 5000;
// The same on a thread of its own, waited for at most wait_ms: a folder that
// does not answer by then (an offline share) is refused as not answering.
TMenuFolder ResolveMenuFolderWithin(const std::wstring& folder, DWORD wait_ms);

class TFolderMenus : private TTrayMenuHost {
 public:
  // shared lends the system's small icons and the measuring canvas; options
  // is the program's record, read by the engine; tray_menu is the tray
  // menu's engine, closed by a request; show_settings runs for "Settings".
  TFolderMenus(TMenuPainterHost& shared, const TOptionsType& options, TTrayMenu& tray_menu,
               std::function<void()> show_settings);
  ~TFolderMenus();
  TFolderMenus(const TFolderMenus&) = delete;
  TFolderMenus& operator=(const TFolderMenus&) = delete;

  // Asks for folder's menu at the cursor; the menu open now closes.
  void Request(const std::wstring& folder);
  // Whether a folder's menu is being tracked.
  bool MenuOpen() const;
  // Runs work now, or once the folder's menu open now has closed.
  void DeferUntilMenuClosed(std::function<void()> work);
  // The engine, and how many folder menus have been shown, for tests.
  TTrayMenu& Engine() { return *engine_; }
  int Shown() const { return shown_; }
  // How many resolves have ended, shown or dropped, for tests.
  int ResolvesEnded() const { return resolves_ended_; }

  // A resolve on its thread (FolderMenus.cpp).
  struct TResolve;

 private:
  // The menu engine's host.
  HWND OwnerWindow() override { return window_->Handle(); }
  HIMAGELIST SmallImages() override { return shared_.SmallImages(); }
  ui::TCanvas& MeasuringCanvas() override { return shared_.MeasuringCanvas(); }
  void SetTrayPicture(const ui::TIcon&) override {}
  void MenuItemObjectClick(ui::TMenuItem* sender) override;
  void MenuItemALinkClick(ui::TMenuItem* sender) override;

  // The posted message: the noted folder's menu, when nothing is in the way.
  void ShowPending();
  // The resolve of the folder last asked for has ended (a message its thread
  // posts): its menu is shown, unless another request came meanwhile.
  void Resolved(LPARAM which);
  void PostShow();
  // The watch's tick: a changed top level on screen is shown anew.
  void WatchTick();

  TMenuPainterHost& shared_;
  TTrayMenu& tray_menu_;
  std::function<void()> show_settings_;
  std::unique_ptr<ui::TForm> window_;  // hidden; owns M and the timer
  ui::TPopupMenu* M = nullptr;
  TTrayMenuItems items_;
  std::unique_ptr<TTrayMenu> engine_;  // holds M and the items by reference
  ui::TTimer* dialog_wait_ = nullptr;  // looks again while a dialog box is open
  UINT show_message_ = 0;
  UINT resolved_message_ = 0;
  std::shared_ptr<TResolve> resolving_;  // the resolve under way, if any
  std::wstring pending_;                 // the folder asked for last, not yet shown
  std::wstring shown_folder_;            // the folder of the menu on screen, as asked for
  POINT shown_at_{};                     // and where it was asked for
  bool refresh_ = false;                 // the pending request is a refresh: at shown_at_
  TOpenFolderWatches watches_;           // the top level's folder, while on screen
  bool posted_ = false;                  // a ShowPending message is on its way
  int shown_ = 0;
  int resolves_ended_ = 0;
};

}  // namespace app
