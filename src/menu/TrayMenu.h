#pragma once
// The tray menu engine: the menu item model, the root menu, owner drawing and
// the folder submenus filled when they open.
//
// TTrayMenu is the engine's face: one object per tray menu, made and owned by
// its host (TTrayMenuHost), which also owns the popup menu M and its fixed
// items and the options record the engine reads; the engine holds those by
// reference. It owns its parts, each with one job and a small host interface
// of its own that the engine answers, and forwards to them:
//
//   TMenuPainter       measures, fonts, colour scheme, icon bitmaps and the
//                      owner drawing (menu/MenuPainter.h)
//   TRootBuilder       the top level, the icons on first need and My
//                      Computer's pictures (menu/RootBuilder.h)
//   TFolderFiller      folder fills, reads that outlast their wait,
//                      continuations, the type-ahead jumps over the entries
//                      no submenu shows (menu/FolderFiller.h)
//   TLinksSubmenu      the Links submenu (menu/LinksSubmenu.h)
//   TItemContextMenus  item context menus, the selected item and the command
//                      chosen until the menu closes (menu/ItemContextMenus.h)
//
// The engine itself tracks M, owns the message-filter hook of the menu loop,
// the type-ahead prefix and the work deferred until the menu closes. The
// parts share only what they are handed: M, its fixed items, the options and
// (for the Links submenu) the root builder's list of icons on first need,
// through the engine.
//
// What two engines on one thread share: the registry of item destroy
// observers (ui::TMenuItem's, one registration by the root builder and one
// by the item context menus of each engine), the application icon's width
// (read once per process), and two thread_local pointers that a hook and a
// timer procedure find their engine by: the engine tracking its menu (set
// only while TrackTrayMenu runs, the outer one restored after) and the item
// context menus whose context-key timer is pending (one at a time: the key
// belongs to the menu loop of the innermost tracked menu). Each engine may be
// handed its own options.
//
// The items are typed (menu/MenuItems.h): what an item is, is its class.
//
// Ownership. Every item of the tray menu is owned by its parent item; the
// root items are owned by the root of M and are destroyed when the root menu
// is rebuilt. A TShellObjectItem shares the identifier lists of the
// enumerated object it was made from (SharedPidl): the lists are freed with
// their last holder, item or object. A fill walks its folder once
// (TFolderChildren) and the walk lives only while the fill runs, except when
// the folder's subfolders or files overflow: the folder item then keeps it
// (TFolderItem::Kept) for its continuations, until the last subfolder and
// the last file have been shown, a later fill replaces it, or the folder item
// is destroyed, whichever comes first.
//
// Plain pointers into the tree (the selected item, the items whose icons
// wait) are cleared by destroy observers their parts register for their
// lifetime, so none of them ever refers to a destroyed item.

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menu/FolderFiller.h"
#include "menu/FolderReader.h"
#include "menu/ItemContextMenus.h"
#include "menu/KeptListing.h"
#include "menu/LinksSubmenu.h"
#include "menu/MenuItems.h"
#include "menu/MenuPainter.h"
#include "menu/RootBuilder.h"
#include "menu/TrayMenuHost.h"
#include "menu/TypeAhead.h"
#include "options/Options.h"
#include "shell/ContextMenus.h"
#include "ui/Handles.h"
#include "ui/Menu.h"

class TTrayMenu : private TFolderFillerHost,
                  private TRootBuilderHost,
                  private TLinksSubmenuHost,
                  private TItemContextMenusHost {
 public:
  TTrayMenu(TTrayMenuHost& host, ui::TPopupMenu& M, const TTrayMenuItems& items, const TOptionsType& options);
  ~TTrayMenu();
  TTrayMenu(const TTrayMenu&) = delete;
  TTrayMenu& operator=(const TTrayMenu&) = delete;

  // The parts.
  TMenuPainter& Painter() { return painter_; }
  const TMenuPainter& Painter() const { return painter_; }
  TFolderFiller& Filler() { return filler_; }
  TRootBuilder& Root() { return root_; }
  TLinksSubmenu& Links() { return links_; }
  TItemContextMenus& ItemMenus() { return item_menus_; }

  // The item last painted selected; never refers to a destroyed item (null
  // once the item it named is gone).
  ui::TMenuItem* SelectedMenuItem() const { return item_menus_.Selected(); }
  void SetSelectedMenuItem(ui::TMenuItem* item) { item_menus_.SetSelected(item); }
  // The folder reads of folder items whose read outlasted its wait
  // (menu/FolderReader.h); tests replace its reader.
  TFolderReads& FolderReads() { return filler_.Reads(); }

  // The painter's measures for the monitor that holds the point the menu
  // opens at, and for dpi and a work area (the tray menu's items are measured
  // again on a change of DPI).
  void FollowMonitorAt(POINT at);
  void SetMonitorMeasures(int dpi, const RECT& work_area);
  void UpdateMeasures() { painter_.UpdateMeasures(); }

  // Root menu (TRootBuilder): ClearRootMenu detaches and destroys every item
  // above Separator; BuildRootMenu builds the top level, and nothing is
  // selected then but the root.
  void ClearRootMenu() { root_.ClearRootMenu(); }
  void BuildRootMenu();
  // The top level of a folder's menu (TRootBuilder::BuildFolderRoot), for an
  // engine whose M has the folder menu's tail (CreateFolderMenuItems): the
  // folder's entries, filled through the folder filler, and nothing
  // selected but the root.
  void BuildFolderMenu(const SharedPidl& folder);
  // How long the build of a folder's menu waits for its folder's read; a
  // read that takes longer shows "Not available" (a timeout) as its one
  // entry.
  static constexpr DWORD kTopLevelWaitMs = 5000;

  // Icons on first need (TRootBuilder::IconsOnFirstNeed), set before the
  // first build, for the builds of the top level and of the Links submenu.
  void SetIconsOnFirstNeed(bool on) { root_.IconsOnFirstNeed = on; }
  // Gives the items built so far their icons; after the first call, nothing.
  void EnsureIcons() { root_.EnsureIcons(); }
  // True while a build has left icons to EnsureIcons.
  bool IconsPending() const { return root_.IconsPending(); }

  // Owner drawing, by the painter: MakeOwnerDrawn gives item's descendants
  // their icon bitmaps unless the icons wait for EnsureIcons; the measure and
  // the paint find the item by its command identifier (nothing for another
  // menu's), and a paint of the selected item records it as the selected
  // item.
  void CreateOwnerDrawScratch() { painter_.CreateOwnerDrawScratch(); }
  void MakeOwnerDrawn(ui::TMenuItem* item) override { painter_.MakeOwnerDrawn(item, !root_.IconsDeferred()); }
  void MeasureMenuItem(MEASUREITEMSTRUCT* mis);
  void DrawMenuItem(DRAWITEMSTRUCT* dis);
  ui::ColourScheme Scheme() const { return painter_.Scheme(); }
  void FollowColourScheme() { painter_.FollowColourScheme(tray_menu_.Items()); }
  void SettingChange(UINT action, const wchar_t* area) { painter_.SettingChange(action, area, tray_menu_.Items()); }

  // Folder submenus (TFolderFiller).
  void InitMenuPopup(HMENU menu);
  void FillFolderMenu(ui::TMenuItem* item) { filler_.Fill(item); }
  void FillContinuationMenu(TContinuationItem* item) { filler_.FillContinuation(item); }

  // Rebuilds the Links submenu from the links folder (TLinksSubmenu: never
  // under an open tray menu).
  void BuildLinksMenu() { links_.Build(); }
  // Whether the Links submenu was last built in the order now in force
  // (the options' SortLikeExplorer).
  bool LinksMenuInOrder() const { return links_.InOrder(); }

  // Item context menus (TItemContextMenus): the selected item's, for
  // WM_RBUTTONDOWN while the tray menu is open; the item's at position of
  // menu, at the cursor, for WM_MENURBUTTONUP (nothing for a menu that is not
  // the tray menu's).
  void ShowSelectedItemContextMenu() { item_menus_.ShowSelected(); }
  void MenuRButtonUp(HMENU menu, UINT position) { item_menus_.MenuRButtonUp(menu, position); }
  // The item at position of menu (M or one of its submenus), or null.
  ui::TMenuItem* ItemAt(HMENU menu, int position) const { return item_menus_.ItemAt(menu, position); }

  // The answer to WM_MENUCHAR (type-ahead, menu/TypeAhead.h) for ch typed
  // into menu, for every menu of the tray menu; other menus get the default
  // answer.
  LRESULT MenuChar(wchar_t ch, UINT flags, HMENU menu);

  // Tracks M at (x, y), placed inside the work area of the monitor there
  // and, from the taskbar, against the bar (ui::PlaceMenuOnScreen); once it
  // has closed, clicks the item chosen (if any),
  // runs the work deferred meanwhile, then the command chosen in an item's
  // context menu (if any).
  void TrackTrayMenu(int x, int y);
  // Set while the tray menu is being tracked.
  bool TrayMenuOpen() override { return tray_menu_open_; }
  bool TrayMenuOpen() const { return tray_menu_open_; }
  // Runs work now, or, while the tray menu is open, right after it closes:
  // for changes that would rebuild items of the open menu.
  void DeferUntilMenuClosed(std::function<void()> work) override;

  // What the two kinds of item do when clicked, for hosts to run.
  // What they show is owned by owner.
  static void RunObjectItem(HWND owner, ui::TMenuItem* sender);  // the object's default command
  static void OpenLinkItem(HWND owner, ui::TMenuItem* sender);   // opens the link as the shell would

 private:
  // What the parts ask of the engine.
  int MaxItems() override { return painter_.MaxItems; }
  void MenuItemObjectClick(ui::TMenuItem* sender) override { host_.MenuItemObjectClick(sender); }
  bool ItemContextMenuOpen() override { return item_menus_.ItemMenuOpen(); }
  TFolderItem* RootFolder() override { return root_.FolderSource(); }
  void SetTrayPicture(const ui::TIcon& icon) override { host_.SetTrayPicture(icon); }
  HIMAGELIST SmallImages() override { return host_.SmallImages(); }
  void MenuItemALinkClick(ui::TMenuItem* sender) override { host_.MenuItemALinkClick(sender); }
  bool IconsDeferred() override { return root_.IconsDeferred(); }
  void DeferIcon(TTrayItem* item, std::function<void()> give) override { root_.DeferIcon(item, std::move(give)); }
  HWND OwnerWindow() override { return host_.OwnerWindow(); }
  void FillFolderItem(TFolderItem* item) override;

  // The item of M with this command identifier, or null.
  ui::TMenuItem* TrayMenuItem(UINT id) const;
  // A space typed into the open tray menu while a prefix is being typed
  // there (a message of the menu loop): it extends the prefix, which the menu
  // loop would take as "choose the highlighted item"; true when it did.
  bool MenuSpaceKey(const MSG& msg);
  // Characters typed while keys the engine posted have not yet run, or while
  // the innermost menu reads its folder (a message of the menu loop): held,
  // and typed once they can be (typeahead::THeldTyping); true when msg was
  // taken (a held character, or the marker that ends a wait).
  bool HoldTyping(const MSG& msg);
  // Types the held characters, in order, into the innermost menu, as far as
  // it can before keys it posts must run; drops them once the user has left
  // the menu they were typed into.
  void TypeHeld();
  // The answer to ch typed into menu at time at, and its carrying out as the
  // menu loop would carry it out.
  LRESULT MenuCharAt(wchar_t ch, UINT flags, HMENU menu, ULONGLONG at);
  void CarryOutMenuChar(HMENU menu, ui::TMenuItem* owner, int highlighted, LRESULT answer);
  // After the engine has posted keys to the menu loop: characters typed
  // until they have run are held.
  void AwaitPostedKeys() { held_typing_.PostMarker(host_.OwnerWindow()); }
  // Whether the innermost open menu is a folder's still reading it.
  bool InnermostReading() const;
  // The type-ahead entries of the children of owner, at their positions.
  std::vector<typeahead::Entry> TypeAheadEntries(const ui::TMenuItem* owner) const;
  static LRESULT CALLBACK MenuMessageFilter(int code, WPARAM wp, LPARAM lp);
  // Removes the popup windows of the tray menu still on screen once its
  // tracking has ended (a nested menu can leave them behind).
  void RemoveLeftoverMenuWindows();

  TTrayMenuHost& host_;
  ui::TPopupMenu& tray_menu_;
  TMenuPainter painter_;
  TRootBuilder root_;
  TFolderFiller filler_;
  TLinksSubmenu links_;
  TItemContextMenus item_menus_;

  bool tray_menu_open_ = false;
  ui::UniqueWindowsHook menu_filter_;  // while M is tracked
  std::vector<std::function<void()>> deferred_;
  // What has been typed into the open menu.
  typeahead::TPrefix type_ahead_;
  // What was typed while the menu could not take it, and the menu it was
  // typed into.
  typeahead::THeldTyping held_typing_;
  HMENU held_into_ = nullptr;
};
