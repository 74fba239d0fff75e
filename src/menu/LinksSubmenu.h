#pragma once
// The Links submenu (menu/LinksSubmenu.cpp): the links folder
// (links/LinksFolder.h) as menu items under the fixed "Links" item, rebuilt
// only while the tray menu is closed, and the links' icons.
//
// The submenu knows the "Links" item, the options it is handed (held by
// reference) and its host, which has the system's small icons, runs a link's
// click, makes the built items owner-drawn, defers work until the tray menu
// has closed, and leaves icons to the first opening (icons on first need,
// menu/RootBuilder.h).

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>

#include "links/LinkIcons.h"
#include "links/LinksFolder.h"
#include "links/LinksWatcher.h"
#include "menu/MenuItems.h"
#include "options/Options.h"
#include "shell/FolderWalk.h"

class TLinksSubmenuHost {
 public:
  virtual HIMAGELIST SmallImages() = 0;
  // A click on a link.
  virtual void MenuItemALinkClick(ui::TMenuItem* sender) = 0;
  // Makes item's descendants owner-drawn, after a build.
  virtual void MakeOwnerDrawn(ui::TMenuItem* item) = 0;
  // Runs work now, or, while the tray menu is open, right after it closes.
  virtual void DeferUntilMenuClosed(std::function<void()> work) = 0;
  // Whether the icons wait for the first opening; if so, DeferIcon leaves
  // item's to it (give sets them).
  virtual bool IconsDeferred() = 0;
  virtual void DeferIcon(TTrayItem* item, std::function<void()> give) = 0;

 protected:
  ~TLinksSubmenuHost() = default;
};

class TLinksSubmenu {
 public:
  TLinksSubmenu(TLinksSubmenuHost& host, TFixedItem* links, const TOptionsType& options);
  TLinksSubmenu(const TLinksSubmenu&) = delete;
  TLinksSubmenu& operator=(const TLinksSubmenu&) = delete;
  ~TLinksSubmenu();

  // Rebuilds the submenu from the links folder, never under an open tray
  // menu: requests made while it is open collapse into one rebuild once it
  // has closed.
  void Build();
  // Applies what changed in the links tree, never under an open tray menu
  // either: the items of the links and subfolders named are made, changed
  // or removed in their folder's submenu, each where a build would put it,
  // and every other item stays. Changes made while the menu is open are
  // applied together once it has closed (with a rebuild among them, the
  // rebuild alone). Changes the watcher could not name, or in a folder the
  // submenu does not show, rebuild it.
  void Update(TLinksChanges changes);
  // Whether the submenu was last built in the order now in force
  // (SortLikeExplorer).
  bool InOrder() const;

 private:
  void RebuildNow();
  // Runs what waited for the menu to close: the changes, or a rebuild.
  void RunPending();
  // Applies the changes; false when the submenu must be rebuilt instead.
  bool ApplyChanges(const std::vector<TLinkChange>& changes);
  // The item whose submenu shows folder (the "Links" item for the links
  // folder); null when none does.
  ui::TMenuItem* FolderMenu(ui::TMenuItem* start, const std::wstring& folder);
  // Makes the item of name in parent (the submenu of folder) what the
  // folder holds under that name now: made, made anew, or gone.
  void SettleEntry(ui::TMenuItem* parent, const std::wstring& links_dir, const std::wstring& folder,
                   const std::wstring& name);
  // Adds folder's subfolders (with their submenus) and links under parent.
  void AddFolderEntries(ui::TMenuItem* parent, const TLinkFolder& folder);
  // The items of a subfolder (with its submenu) and of a link.
  std::unique_ptr<TLinkFolderItem> MakeFolderItem(const TLinkFolder& sub);
  std::unique_ptr<TTrayItem> MakeLinkItem(const std::wstring& folder, const std::wstring& name);
  // Runs give now, or leaves it to the first opening when the host defers
  // icons; nothing without ShowIcons.
  void GiveIcon(TTrayItem* item, std::function<void()> give);
  // A folder shortcut in place of link, whose target is the folder target.
  static std::unique_ptr<TTrayItem> FolderShortcut(const TLinkItem& link, SharedPidl target);
  // The read a build left to the first opening: item's icon, and a folder
  // shortcut in its place when its target is a folder.
  void ResolveLink(TLinkItem* item);
  // Gives an item icon (an index of the system image list, clamped), a
  // subfolder the folder icons.
  void SetClampedIcon(TTrayItem* item, int icon);
  void SetFolderIcon(TLinkFolderItem* item);

  TLinksSubmenuHost& host_;
  TFixedItem* links_;
  const TOptionsType& options_;
  bool rebuild_pending_ = false;  // work waits for the menu to close
  bool running_ = false;          // that work runs now
  TLinksChanges pending_;         // what it will apply
  // The icons of the last build, kept for the icons given on first need.
  std::unique_ptr<TLinkIcons> icons_;
  // The order the submenu was last built in.
  NameOrder order_ = NameOrder::Locale;
};
