#pragma once
// The tray menu engine: the menu item model, the root menu, owner drawing and
// the folder submenus filled when they open.
//
// Ownership. Every item of the tray menu is owned by its parent item; the
// root items are owned by the root of MainForm->M and are destroyed when the
// root menu is rebuilt. A TSpecialMenuItem shares the identifier lists of the
// enumerated object it was made from (SharedPidl): the lists are freed with
// their last holder, item or object. Enumeration results live only while a
// fill runs, except the sorted file list of a folder whose files overflow,
// which FileListTable keeps for the "Files" continuations of that folder
// item: until the last file has been shown, a later fill replaces it, or the
// folder item is destroyed, whichever comes first.
//
// Plain pointers into the tree (SelectedMenuItem, the FileListTable slots)
// are cleared by a destroy observer of the menu layer, so none of them ever
// refers to a destroyed item.

#include <windows.h>
#include <shlobj.h>

#include <array>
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
// The item last painted selected; never refers to a destroyed item (null
// once the item it named is gone).
extern ui::TMenuItem* SelectedMenuItem;

int ComputeItemHeight();
int ComputeMaxItems();

// A new placeholder child: empty caption, disabled, name "AnItem".
std::unique_ptr<ui::TMenuItem> PlaceholderItem();

// Captions, names and hints the engine gives its own items.
namespace menutext {
inline constexpr wchar_t ThereIsMore[] = L"There is more...";
inline constexpr wchar_t Empty[] = L"Empty...";
inline constexpr wchar_t ThereIsMoreName[] = L"ThereIsMoreItem";
inline constexpr wchar_t PlaceholderName[] = L"AnItem";
inline constexpr wchar_t HintFolders[] = L"Folders";
inline constexpr wchar_t HintFiles[] = L"Files";
// Tag of the entries without an icon and without an object.
inline constexpr int NoIconTag = -100;
// Icon indexes 0 to 10000 have cached bitmaps.
inline constexpr int IconTableSize = 10001;
}  // namespace menutext

// Detaches and destroys every item above Separator.
void ClearRootMenu();
void BuildRootMenu();

// Owner drawing.
inline constexpr int IconColumnWidth = 19;
// Entry i: system icon i at 16 x 16 on clMenu / clHighlight; made once, kept
// for the rest of the run.
extern std::array<std::unique_ptr<ui::TBitmap>, menutext::IconTableSize> NormalIconBitmaps;
extern std::array<std::unique_ptr<ui::TBitmap>, menutext::IconTableSize> SelectedIconBitmaps;
extern ui::TIcon ScratchIcon;
extern std::unique_ptr<ui::TBitmap> ScratchBitmap;  // 32 x 32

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
// Slot c: the sorted file list of the folder item with command identifier c,
// kept for its "Files" continuations; empty otherwise.
extern std::array<std::unique_ptr<TShellObjectList>, 65536> FileListTable;
