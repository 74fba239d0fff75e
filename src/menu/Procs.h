#pragma once
// The tray menu engine: the menu item model, the root menu, owner drawing and
// the folder submenus filled when they open.

#include <windows.h>
#include <shlobj.h>

#include <memory>

#include "shell/Varkel_ShellRoutines.h"
#include "ui/graphics.h"
#include "ui/menu.h"

// A menu item that carries a shell object.
class TSpecialMenuItem : public ui::TMenuItem {
 public:
  using ui::TMenuItem::TMenuItem;
  SharedPidl ItemIdList;                  // absolute, shared with the enumerated object
  ui::ComPtr<IShellFolder> ShellFolder;   // one counted reference
  SharedPidl RelativeIdList;              // relative to the folder that lists the object
};

extern int ItemHeight;
extern int MaxItems;
// The item last painted selected; never refers to a destroyed item.
extern ui::TMenuItem* SelectedMenuItem;

int ComputeItemHeight();
int ComputeMaxItems();

// A new placeholder child: empty caption, disabled, name "AnItem".
std::unique_ptr<ui::TMenuItem> PlaceholderItem();

void ClearRootMenu();
void BuildRootMenu();

// Owner drawing.
void MakeOwnerDrawn(ui::TMenuItem* item);
void MakeIconBitmap(COLORREF colour, int icon_index, ui::TBitmap& bitmap);
void MeasureMenuItem(MEASUREITEMSTRUCT* mis);
void DrawMenuItem(DRAWITEMSTRUCT* dis);
// Start-up step 5: the scratch icon and bitmap.
void CreateOwnerDrawScratch();

// Folder submenus.
void InitMenuPopup(HMENU menu);
ui::TMenuItem* FindMenuItemByHandle(ui::TMenuItem* start, HMENU handle);
void FillFolderMenu(ui::TMenuItem* item);
void FillContinuationMenu(ui::TMenuItem* item);
ui::TMenuItem* FindOwnerFolderItem(ui::TMenuItem* item);
