#pragma once
// The tray menu engine: the menu item model, the root menu, owner drawing and
// the folder submenus filled when they open.
//
// TTrayMenu is the engine: one object per tray menu, made and owned by its
// host (TTrayMenuHost), which also owns the popup menu M and its fixed items;
// the engine holds those by reference. Everything the engine keeps between
// messages (the measures, the selected item, the kept listings, the icon
// bitmaps, the open-menu state) is its own. What two engines on one thread
// share: the options (the global Options), the registry of item destroy
// observers (ui::TMenuItem's, one registration per engine), the application
// icon's width (read once per process), and two thread_local pointers that a
// hook and a timer procedure find their engine by: the engine tracking its
// menu (set only while TrackTrayMenu runs, the outer one restored after) and
// the engine whose context-key timer is pending (one at a time: the key
// belongs to the menu loop of the innermost tracked menu).
//
// The items are typed (menu/MenuItems.h): what an item is, is its class.
// The measures, fonts, colour scheme, icon bitmaps and the owner drawing are
// the painter's (TMenuPainter, menu/MenuPainter.h), which the engine owns and
// passes WM_MEASUREITEM and WM_DRAWITEM on to; the rest of the engine is
// spread over RootMenu.cpp (the top level and the icons on first need),
// FolderMenu.cpp (folder fills, continuations, kept listings and the
// type-ahead over them), LinksMenu.cpp and ItemContextMenu.cpp.
//
// Ownership. Every item of the tray menu is owned by its parent item; the
// root items are owned by the root of M and are destroyed when the root menu
// is rebuilt. A TShellObjectItem shares the identifier lists of the
// enumerated object it was made from (SharedPidl): the lists are freed with
// their last holder, item or object. A fill walks its folder once
// (TFolderChildren) and the walk lives only while the fill runs, except when
// the folder's subfolders or files overflow: KeptListings then keeps it for
// the continuations of that folder item, until the last subfolder and the
// last file have been shown, a later fill replaces it, or the folder item is
// destroyed, whichever comes first.
//
// Plain pointers into the tree (SelectedMenuItem, the KeptListings slots)
// are cleared by a destroy observer the engine registers for its lifetime, so
// none of them ever refers to a destroyed item.

#include <windows.h>
#include <shlobj.h>

#include <array>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "menu/FolderReader.h"
#include "menu/MenuPainter.h"
#include "menu/MenuItems.h"
#include "menu/TrayMenuHost.h"
#include "menu/TypeAhead.h"
#include "options/LegacyOptionsBridge.h"  // temporary, until the engine takes its record
#include "shell/ContextMenus.h"
#include "shell/FolderWalk.h"
#include "shell/ShellRoutines.h"
#include "ui/Dpi.h"
#include "ui/Graphics.h"
#include "ui/Handles.h"
#include "ui/Menu.h"
#include "ui/Theme.h"

// The walk of a folder item's folder, kept for its continuations: each group
// stays while some of its children are still to be shown.
struct TKeptListing {
  TFolderChildren Children;
  bool FoldersLeft = false;
  bool FilesLeft = false;
  // Set by the first type-ahead jump into the folder: a jump leaves the
  // entries it passes over unshown, so from then on the walk stays as long as
  // its folder item.
  bool Jumped = false;
  // The captions of the children in the order they are shown (the folders,
  // then the files), asked of the shell only as far as a type-ahead has
  // looked: CaptionEnds[i] is where the ith caption ends in CaptionText.
  std::wstring CaptionText;
  std::vector<size_t> CaptionEnds;
  size_t Count() const { return Children.FolderCount() + Children.FileCount(); }
  // The child at position i of the shown order.
  const TFolderChild& Child(size_t i) const {
    return i < Children.FolderCount() ? Children.Folder(i) : Children.File(i - Children.FolderCount());
  }
};

// The kept walks by command identifier. Only identifiers that hold a walk
// have a slot: a few folders at a time have continuations, and a table of
// every identifier would sit in the working set from the start.
class TKeptListings {
 public:
  // The slot of identifier c, made empty when there is none.
  std::unique_ptr<TKeptListing>& operator[](WORD c) { return slots_[c]; }
  // The walk kept for identifier c; null when there is none.
  TKeptListing* Find(WORD c) const {
    auto it = slots_.find(c);
    return it == slots_.end() ? nullptr : it->second.get();
  }
  void Drop(WORD c) { slots_.erase(c); }
  // How many walks are kept.
  size_t Count() const {
    size_t n = 0;
    for (const auto& [c, kept] : slots_) n += kept ? 1 : 0;
    return n;
  }

 private:
  std::unordered_map<WORD, std::unique_ptr<TKeptListing>> slots_;
};

// The item whose submenu is handle: start itself or an item below it; null
// when there is none (a menu that is not of this tree).
ui::TMenuItem* FindMenuItemByHandle(ui::TMenuItem* start, HMENU handle);
// The folder item that owns item's submenu, past any "There is more..."
// items; null at the top.
TFolderItem* FindOwnerFolderItem(ui::TMenuItem* item);

// Item context menus. The right button released on an item of the open tray
// menu reaches the owner window as WM_MENURBUTTONUP, which names the item
// (its menu and position); where only WM_RBUTTONDOWN arrives, the item is
// SelectedMenuItem, the item owner drawing last painted highlighted. The Apps
// key and Shift+F10 open the menu of the highlighted item of the innermost
// open menu, at that item. An item's object is the shell object it carries,
// by its absolute list, asked of the folder that lists it (its parent); a
// link item's is its link file. The path guessed from the captions
// (MenuItemPath) gives the menu its title. The menus themselves are the shell's
// (shell/ContextMenus.h), owned by the host's window, nested in the open
// tray menu: a command chosen in one closes every menu, and runs once the
// tray menu's tracking has ended, as a chosen item's click does.

// The number of ancestors of an item: 0 for the root of a popup menu.
int MenuItemDepth(const ui::TMenuItem* item);
// The path guessed from the captions: the drive of the top-level ancestor
// ("Local Disk (C:)" gives "C:"), then the captions below the top level
// (continuations left out). Always ends in "\". It titles a context menu;
// nothing is looked up by it.
std::wstring MenuItemPath(const ui::TMenuItem* item);

class TTrayMenu {
 public:
  TTrayMenu(TTrayMenuHost& host, ui::TPopupMenu& M, const TTrayMenuItems& items);
  ~TTrayMenu();
  TTrayMenu(const TTrayMenu&) = delete;
  TTrayMenu& operator=(const TTrayMenu&) = delete;

  // The measures, fonts, colour scheme and icon bitmaps (menu/MenuPainter.h).
  TMenuPainter& Painter() { return painter_; }
  const TMenuPainter& Painter() const { return painter_; }

  // The item last painted selected; never refers to a destroyed item (null
  // once the item it named is gone).
  ui::TMenuItem* SelectedMenuItem = nullptr;
  // The walks of folder items kept for their continuations, by the item's
  // command identifier.
  TKeptListings KeptListings;
  // The folder reads of folder items whose read outlasted its wait
  // (menu/FolderReader.h); tests replace its reader.
  TFolderReads FolderReads;
  // The painter's measures for the monitor that holds the point the menu
  // opens at, and for dpi and a work area (the tray menu's items are measured
  // again on a change of DPI).
  void FollowMonitorAt(POINT at);
  void SetMonitorMeasures(int dpi, const RECT& work_area);
  void UpdateMeasures() { painter_.UpdateMeasures(); }

  // Root menu: ClearRootMenu detaches and destroys every item above Separator.
  void ClearRootMenu();
  void BuildRootMenu();

  // Icons on first need. Set before the first build, the builds of the top
  // level and of the Links submenu leave their icons (and the tray's picture
  // of My Computer) to EnsureIcons, which the first opening of the tray menu
  // runs, or the host before it; from then on every build asks for them at
  // once, as it does without this. Until then the shell's image lists are not
  // made: a program that sits in the tray has not paid for them.
  bool IconsOnFirstNeed = false;
  // Gives the items built so far their icons; after the first call, nothing.
  void EnsureIcons();
  // True while a build has left icons to EnsureIcons.
  bool IconsPending() const { return IconsDeferred() && (deferred_drives_list_ || !deferred_icons_.empty()); }

  // Owner drawing, by the painter: MakeOwnerDrawn gives item's descendants
  // their icon bitmaps unless the icons wait for EnsureIcons; the measure and
  // the paint find the item by its command identifier (nothing for another
  // menu's), and a paint of the selected item records it in SelectedMenuItem.
  void CreateOwnerDrawScratch() { painter_.CreateOwnerDrawScratch(); }
  void MakeOwnerDrawn(ui::TMenuItem* item) { painter_.MakeOwnerDrawn(item, !IconsDeferred()); }
  void MeasureMenuItem(MEASUREITEMSTRUCT* mis);
  void DrawMenuItem(DRAWITEMSTRUCT* dis);
  ui::ColourScheme Scheme() const { return painter_.Scheme(); }
  void FollowColourScheme() { painter_.FollowColourScheme(); }
  void SettingChange(WPARAM wparam, LPARAM lparam) { painter_.SettingChange(wparam, lparam); }

  // Folder submenus.
  void InitMenuPopup(HMENU menu);
  void FillFolderMenu(ui::TMenuItem* item);
  void FillContinuationMenu(TContinuationItem* item);

  // Rebuilds the Links submenu from the links folder (menu/LinksMenu.cpp:
  // never under an open tray menu).
  void BuildLinksMenu();
  // Whether the Links submenu was last built in the order now in force
  // (Options.SortLikeExplorer).
  bool LinksMenuInOrder() const;

  // The shell's context menu of the item last painted selected
  // (SelectedMenuItem), for WM_RBUTTONDOWN while the tray menu is open.
  void ShowSelectedItemContextMenu();
  // The shell's context menu of the item at position of menu, at the cursor,
  // for WM_MENURBUTTONUP. Nothing for a menu that is not the tray menu's.
  void MenuRButtonUp(HMENU menu, UINT position);
  // The item at position of menu (M or one of its submenus), or null.
  ui::TMenuItem* ItemAt(HMENU menu, int position) const;

  // The answer to WM_MENUCHAR (type-ahead, menu/TypeAhead.h) for every menu
  // of the tray menu; other menus get the default answer.
  LRESULT MenuChar(WPARAM wparam, LPARAM lparam);

  // Tracks M at (x, y); once it has closed, clicks the item chosen (if any),
  // runs the work deferred meanwhile, then the command chosen in an item's
  // context menu (if any).
  void TrackTrayMenu(int x, int y);
  // Set while the tray menu is being tracked.
  bool TrayMenuOpen() const { return tray_menu_open_; }
  // Runs work now, or, while the tray menu is open, right after it closes:
  // for changes that would rebuild items of the open menu.
  void DeferUntilMenuClosed(std::function<void()> work);

  // What the two kinds of item do when clicked, for hosts to run.
  static void RunObjectItem(ui::TMenuItem* sender);  // the object's default command
  static void OpenLinkItem(ui::TMenuItem* sender);   // opens the link as the shell would

 private:
  void ForgetDyingItem(ui::TMenuItem* dying);
  void AddMyComputerChildren(const SharedPidl& drives_list);
  void RebuildLinksMenuNow();
  // Gives a link of the Links submenu its icon.
  void SetLinkIcon(TLinkItem* item, const std::wstring& path);
  // Whether builds leave the icons to EnsureIcons now.
  bool IconsDeferred() const { return IconsOnFirstNeed && !icons_asked_; }
  // The My Computer entry's picture for the tray and its index for "Links".
  void SetMyComputerIcons(const ITEMIDLIST* drives_list);
  // A built item whose icons EnsureIcons gives it: a top-level object (its
  // closed icon for the highlight too, or its open one), or a link. An item
  // that dies first takes its entry with it (ForgetDyingItem).
  struct TDeferredIcon {
    TTrayItem* Item = nullptr;
    ShellObjectPtr Object;  // a top-level object, with the folder it is listed in
    SharedPidl FolderList;
    bool OpenWhenHighlighted = false;
  };
  std::vector<TDeferredIcon> deferred_icons_;
  SharedPidl deferred_drives_list_;  // My Computer, for its icons
  bool icons_asked_ = false;
  // The item of M with this command identifier, or null.
  ui::TMenuItem* TrayMenuItem(UINT id) const;
  // The end of a fill, for the folder item and the continuation alike.
  void FinishFill(ui::TMenuItem* item);
  // The first fill of a folder item from its walk.
  void FillFromWalk(TFolderItem* item, std::unique_ptr<TKeptListing> kept);
  // The first fill from the ended read of the item's folder: its items, or
  // "Not available".
  void FillFromRead(TFolderItem* item);
  // A read that outlasted its wait has ended: an open submenu is shown again
  // (and filled from it), a closed one drops it.
  void FolderReadEnded(UINT key);
  // Shows the ended read of key in its submenu if that is still on screen,
  // and with may_retry checks a little later that it was shown.
  void ShowEndedRead(UINT key, bool may_retry);
  // The context menu of item's object; nothing for the root and the fixed
  // items, a refusal for a device name.
  void ShowItemContextMenu(ui::TMenuItem* item, TContextMenuPlacement placement);
  // The Apps key or Shift+F10 in the open tray menu (a message of the menu
  // loop): has ContextKeyTimer show the context menu of the highlighted item
  // once the menu loop has dropped the key; true when the key was one of them.
  bool MenuContextKey(const MSG& msg);
  static void CALLBACK ContextKeyTimer(HWND, UINT, UINT_PTR id, DWORD);
  // The context menu of the highlighted item of the innermost open menu, at
  // that item, if that menu is ours.
  void ShowHighlightedItemContextMenu();
  // A space typed into the open tray menu while a prefix is being typed
  // there (a message of the menu loop): it extends the prefix, which the menu
  // loop would take as "choose the highlighted item"; true when it did.
  bool MenuSpaceKey(const MSG& msg);
  // The type-ahead entries of the children of owner, at their positions.
  std::vector<typeahead::Entry> TypeAheadEntries(const ui::TMenuItem* owner) const;
  static LRESULT CALLBACK MenuMessageFilter(int code, WPARAM wp, LPARAM lp);
  // Removes the popup windows of the tray menu still on screen once its
  // tracking has ended (a nested menu can leave them behind).
  void RemoveLeftoverMenuWindows();
  // Type-ahead over the whole folder of a folder submenu or a continuation
  // (menu/FolderMenu.cpp). FindOffScreen looks for wanted among the entries
  // of item's folder that item's submenu does not show, from the one after
  // the last it shows on, round to the first; nothing when the folder keeps
  // no walk (every entry is then on screen somewhere).
  struct TOffScreenMatch {
    TKeptListing* kept = nullptr;
    size_t first = 0;  // position in the shown order of the first match
    int matches = 0;   // 0, 1, or 2 for "more than one"
  };
  TOffScreenMatch FindOffScreen(ui::TMenuItem* item, const std::wstring& wanted);
  // Points the "There is more..." item of item's submenu that leads on (the
  // one of the match's group, else the last) at the match and opens it from
  // the keyboard: its fill starts at the match, which opening it highlights.
  // choose also chooses the match once it shows. False when the submenu has
  // no such item.
  // Puts every continuation a jump redirected back where it started, emptied
  // for a fill of its own when it next opens.
  void RestoreRedirectedContinuations(ui::TMenuItem* item);
  bool JumpTo(ui::TMenuItem* item, HMENU menu, const std::vector<typeahead::Entry>& entries, int highlighted,
              const TOffScreenMatch& match, bool choose);

  TTrayMenuHost& host_;
  TMenuPainter painter_;
  ui::TPopupMenu& tray_menu_;
  TTrayMenuItems items_;
  bool tray_menu_open_ = false;
  bool item_menu_open_ = false;  // an item's context menu is being shown
  // Chosen in an item's context menu while the tray menu was open: run once
  // it has closed.
  TContextCommand chosen_command_;
  ui::UniqueWindowsHook menu_filter_;  // while M is tracked
  UINT_PTR context_key_timer_ = 0;     // a context key waits for the menu loop
  std::vector<std::function<void()>> deferred_;
  bool links_rebuild_pending_ = false;  // a rebuild waits for the menu to close
  int observer_id_ = 0;
  // What has been typed into the open menu.
  typeahead::TPrefix type_ahead_;
  // The order the Links submenu was last built in.
  NameOrder links_order_ = NameOrder::Locale;
};
