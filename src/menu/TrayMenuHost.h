#pragma once
// What the tray menu engine needs of the program around it: the window that
// owns its popups, the system's small icons, the canvas menu text is measured
// with, the tray icon's picture, and what a click on an item does. The main
// form is the program's host; tests and benchmarks bring small ones.
//
// The engine calls none of these while it is being constructed, so a host may
// make its engine inside its own constructor.

#include <windows.h>
#include <commctrl.h>

#include "menu/MenuItems.h"
#include "menu/MenuPainter.h"
#include "ui/Graphics.h"
#include "ui/Menu.h"

// The owner window, the small icons and the measuring canvas are the
// painter's (TMenuPainterHost).
class TTrayMenuHost : public TMenuPainterHost {
 public:
  virtual void SetTrayPicture(const ui::TIcon& icon) = 0;
  // A click on an item that carries a shell object.
  virtual void MenuItemObjectClick(ui::TMenuItem* sender) = 0;
  // A click on a link of the Links submenu.
  virtual void MenuItemALinkClick(ui::TMenuItem* sender) = 0;

 protected:
  ~TTrayMenuHost() = default;
};

// The fixed tail of the tray menu, below the shell's objects. A folder's
// menu has a tail of its own: the separator, "Open folder" (an object item of
// the folder itself, given its list by each build) and "Settings"; no Links,
// no Exit.
struct TTrayMenuItems {
  TFixedItem* Separator = nullptr;
  TFixedItem* MenuItemLinks = nullptr;
  TFixedItem* MenuItemSettings = nullptr;
  TFixedItem* MenuItemExit = nullptr;
  TShellObjectItem* MenuItemOpenFolder = nullptr;
};

// Adds "-", "Links", "Settings" and "Exit" to M; the caller wires the clicks
// of Settings and Exit.
TTrayMenuItems CreateFixedItems(ui::TPopupMenu& M);
// Adds "-", "Open folder" and "Settings" to the M of a folder's menu; the
// engine wires "Open folder" (the folder's default action), the caller
// "Settings".
TTrayMenuItems CreateFolderMenuItems(ui::TPopupMenu& M);
