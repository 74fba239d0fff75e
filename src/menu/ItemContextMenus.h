#pragma once
// Item context menus (menu/ItemContextMenus.cpp). The right button released
// on an item of the open tray menu reaches the owner window as
// WM_MENURBUTTONUP, which names the item (its menu and position); where only
// WM_RBUTTONDOWN arrives, the item is the selected one, the item owner
// drawing last painted highlighted. The Apps key and Shift+F10 open the menu
// of the highlighted item of the innermost open menu, at that item. An
// item's object is the shell object it carries, by its absolute list, asked
// of the folder that lists it (its parent); a link item's is its link file
// (a folder shortcut's too), an Internet shortcut's and a links subfolder's
// the file or folder itself.
// The path guessed from the captions (MenuItemPath) gives the menu its title.
// The menus themselves are the shell's (shell/ContextMenus.h), owned by the
// host's window, nested in the open tray menu: a command chosen in one closes
// every menu, and runs once the tray menu's tracking has ended, as a chosen
// item's click does. A folder item's menu (a continuation's too: it stands
// for its folder; a links subfolder's; a folder shortcut's, for its target)
// also holds the program's "Make a taskbar menu…" below the shell's
// commands, which writes the shortcut that opens that folder as a menu
// (shell/TaskbarShortcut.h); a file's menu does not.
//
// TItemContextMenus knows the tray menu M and its host (the owner window,
// and whether the tray menu is open). It owns the selected item (cleared by a
// destroy observer of its own when that item dies, so it never names a
// destroyed item), the context-key timer and the command chosen until the
// tray menu has closed.

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "menu/MenuItems.h"
#include "shell/ContextMenus.h"
#include "shell/ShellRoutines.h"
#include "ui/Menu.h"

// The number of ancestors of an item: 0 for the root of a popup menu.
int MenuItemDepth(const ui::TMenuItem* item);
// The path guessed from the captions: the drive of the top-level ancestor
// ("Local Disk (C:)" gives "C:"), then the captions below the top level
// (continuations left out). Always ends in "\". It titles a context menu;
// nothing is looked up by it.
std::wstring MenuItemPath(const ui::TMenuItem* item);

class TItemContextMenusHost {
 public:
  virtual HWND OwnerWindow() = 0;
  virtual bool TrayMenuOpen() = 0;

 protected:
  ~TItemContextMenusHost() = default;
};

class TItemContextMenus {
 public:
  TItemContextMenus(TItemContextMenusHost& host, ui::TPopupMenu& M);
  ~TItemContextMenus();
  TItemContextMenus(const TItemContextMenus&) = delete;
  TItemContextMenus& operator=(const TItemContextMenus&) = delete;

  // The item last painted selected; null once the item it named is gone.
  ui::TMenuItem* Selected() const { return selected_; }
  void SetSelected(ui::TMenuItem* item) { selected_ = item; }

  // What an item's context menu acts on: a link's file, or a shell object by
  // its absolute list, or, without one, by its relative list in the folder
  // that lists it. Nothing (Kind::None) for the root, the fixed items and
  // placeholders; a continuation stands for the folder it continues.
  struct TObject {
    // File: a file or folder by its path (an Internet shortcut, a links
    // subfolder), with the shell's menu of that object.
    enum class Kind { None, LinkFile, File, Absolute, InFolder };
    Kind What = Kind::None;
    std::wstring LinkPath;  // the link file, or the File's path
    SharedPidl List;        // the absolute list, or the relative one
    ui::ComPtr<IShellFolder> Folder;
    // The item whose caption names the object (the owner, for a
    // continuation).
    const ui::TMenuItem* Named = nullptr;
  };
  static TObject ObjectOf(ui::TMenuItem* item);

  // The shell's context menu of the selected item, for WM_RBUTTONDOWN while
  // the tray menu is open.
  void ShowSelected();
  // The shell's context menu of the item at position of menu, at the cursor,
  // for WM_MENURBUTTONUP. Nothing for a menu that is not the tray menu's.
  void MenuRButtonUp(HMENU menu, UINT position);
  // The item at position of menu (M or one of its submenus), or null.
  ui::TMenuItem* ItemAt(HMENU menu, int position) const;
  // The context menu of item's object; nothing for the root and the fixed
  // items, a refusal for a device name.
  void Show(ui::TMenuItem* item, TContextMenuPlacement placement);

  // The Apps key or Shift+F10 in the open tray menu (a message of the menu
  // loop): has a timer show the context menu of the highlighted item once
  // the menu loop has dropped the key; true when the key was one of them.
  bool MenuContextKey(const MSG& msg);
  // The left button released in the open tray menu (a message of the menu
  // loop) over a folder shortcut of the Links submenu: the menu loop would
  // only open its submenu (under Wine it sends nothing for a click on an item
  // with a submenu), so the menus are closed and the item is clicked once
  // tracking has ended (TrackingEnded). True when the release was taken.
  bool MenuButtonUp(const MSG& msg);
  // Whether an item's context menu is being shown.
  bool ItemMenuOpen() const { return item_menu_open_; }
  // The tray menu's tracking has ended: a context key still waiting is
  // dropped, a folder shortcut clicked (MenuButtonUp) runs its click, and the
  // command chosen meanwhile (if any) is handed over.
  TContextCommand TrackingEnded();

 private:
  static void CALLBACK ContextKeyTimer(HWND, UINT, UINT_PTR id, DWORD);
  // The context menu of the highlighted item of the innermost open menu, at
  // that item, if that menu is ours.
  void ShowHighlighted();

  TItemContextMenusHost& host_;
  ui::TPopupMenu& tray_menu_;
  ui::TMenuItem* selected_ = nullptr;
  // The folder shortcut released on, clicked once tracking has ended.
  ui::TMenuItem* clicked_ = nullptr;
  bool item_menu_open_ = false;
  // Chosen in an item's context menu while the tray menu was open: run once
  // it has closed.
  TContextCommand chosen_command_;
  UINT_PTR context_key_timer_ = 0;  // a context key waits for the menu loop
  int observer_id_ = 0;
};
