#pragma once
// The top level of the tray menu (menu/RootBuilder.cpp): the shell's objects
// above the fixed tail, built and cleared, the icons a build leaves for the
// first opening (icons on first need), and My Computer's pictures (the tray
// icon's and the "Links" item's).
//
// The builder knows the tray menu M and its fixed items, the options it is
// handed (held by reference) and its host, which takes the tray picture,
// makes the built items owner-drawn and runs an object's click. It owns the
// list of items whose icons wait for EnsureIcons; other parts put theirs on
// it (DeferIcon, the Links submenu's links). An item destroyed first takes
// its entry with it: the builder registers a destroy observer of its own for
// its lifetime.

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <memory>
#include <vector>

#include "menu/MenuItems.h"
#include "menu/TrayMenuHost.h"
#include "options/Options.h"
#include "shell/ShellRoutines.h"
#include "ui/Graphics.h"
#include "ui/Menu.h"

class TRootBuilderHost {
 public:
  virtual void SetTrayPicture(const ui::TIcon& icon) = 0;
  // Makes item's descendants owner-drawn, after a build.
  virtual void MakeOwnerDrawn(ui::TMenuItem* item) = 0;
  // A click on a top-level item of the desktop.
  virtual void MenuItemObjectClick(ui::TMenuItem* sender) = 0;
  // Fills a folder item's submenu as its opening does, through the folder
  // filler, waiting for its read to end (or to fail); only a folder's menu
  // asks (BuildFolderRoot).
  virtual void FillFolderItem(TFolderItem*) {}

 protected:
  ~TRootBuilderHost() = default;
};

class TRootBuilder {
 public:
  TRootBuilder(TRootBuilderHost& host, ui::TPopupMenu& M, const TTrayMenuItems& items, const TOptionsType& options);
  ~TRootBuilder();
  TRootBuilder(const TRootBuilder&) = delete;
  TRootBuilder& operator=(const TRootBuilder&) = delete;

  // ClearRootMenu detaches and destroys every item above Separator;
  // BuildRootMenu builds the top level anew.
  void ClearRootMenu();
  void BuildRootMenu();
  // A folder's menu: the top level is the folder's entries, filled as a
  // folder item's submenu is (subfolders, files, "There is more...", or the
  // one "Empty..." or "Not available" entry), above the fixed tail, whose
  // "Open folder" item is given the folder. The entries are filled into a
  // folder item of the folder that the builder keeps (the owner of the
  // top level's continuations and of their kept walk) and then moved to the
  // top level.
  void BuildFolderRoot(const SharedPidl& folder);
  // The folder item a folder's menu was last built from; null for the tray
  // menu.
  TFolderItem* FolderSource() const { return folder_source_.get(); }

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
  // Whether builds leave the icons to EnsureIcons now.
  bool IconsDeferred() const { return IconsOnFirstNeed && !icons_asked_; }
  // Leaves item's icons to EnsureIcons, which runs give (only while
  // IconsDeferred; give may use item, which is alive when it runs).
  void DeferIcon(TTrayItem* item, std::function<void()> give);

 private:
  void AddMyComputerChildren(const SharedPidl& drives_list);
  // The My Computer entry's picture for the tray and its index for "Links".
  void SetMyComputerIcons(const ITEMIDLIST* drives_list);
  // A top-level object whose icons EnsureIcons gives it: its closed icon for
  // the highlight too, or its open one.
  void DeferObjectIcons(TTrayItem* item, ShellObjectPtr object, SharedPidl folder_list, bool open_when_highlighted);
  struct TDeferredIcon {
    TTrayItem* Item = nullptr;
    std::function<void()> Give;
  };

  TRootBuilderHost& host_;
  ui::TPopupMenu& tray_menu_;
  TTrayMenuItems items_;
  const TOptionsType& options_;
  std::vector<TDeferredIcon> deferred_icons_;
  SharedPidl deferred_drives_list_;  // My Computer, for its icons
  bool icons_asked_ = false;
  int observer_id_ = 0;
  // The folder of a folder's menu; replaced only once the top level that
  // names it (its continuations' Owner) has been cleared.
  std::unique_ptr<TFolderItem> folder_source_;
};
