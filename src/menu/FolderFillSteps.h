#pragma once
// Steps the folder fills and the type-ahead jumps over a folder's walk
// (menu/FolderFiller.cpp, menu/FolderJumps.cpp) both take.

#include <windows.h>
#include <shlobj.h>

#include "menu/MenuItems.h"
#include "ui/Com.h"
#include "ui/Menu.h"

namespace fillsteps {

// The folder whose children a fill lists, with a reference of its own.
struct FolderSource {
  ui::ComPtr<IShellFolder> folder_ref;
  IShellFolder* folder = nullptr;
  const ITEMIDLIST* list = nullptr;
};

// The folder item's (or continuation's) folder; empty for any other item.
FolderSource SourceOf(ui::TMenuItem* item);

// A filled item back to its lone placeholder, for a fill of its own when it
// next opens. The placeholder goes in first, so the item keeps its submenu.
void EmptyForAFill(ui::TMenuItem* item);

}  // namespace fillsteps
