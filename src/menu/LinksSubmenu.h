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
  // Whether the submenu was last built in the order now in force
  // (SortLikeExplorer).
  bool InOrder() const;

 private:
  void RebuildNow();
  // Adds folder's subfolders (with their submenus) and links under parent.
  void AddFolderEntries(ui::TMenuItem* parent, const TLinkFolder& folder);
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
  bool rebuild_pending_ = false;  // a rebuild waits for the menu to close
  // The icons of the last build, kept for the icons given on first need.
  std::unique_ptr<TLinkIcons> icons_;
  // The order the submenu was last built in.
  NameOrder order_ = NameOrder::Locale;
};
