#pragma once
// The common controls library, loaded when first needed.
//
// comctl32 is not among the program's imports: loading it (under Wine alone
// about 3 MB of working set) waits until a window of one of its classes is
// made or an image list is read. Until then a program that sits in the tray
// has not paid for it. It is loaded under the process's activation context,
// so the manifest's version 6 is the one loaded, as an import would have it.
//
// The image list calls below are those of the loaded library; the lists they
// are given come from the shell, which loads the same library first.

#include <windows.h>
#include <commctrl.h>

namespace ui {

// Loads the library (once) and registers its window classes. False when it
// cannot be loaded.
bool EnsureCommonControls();
// ImageList_GetIcon, ImageList_GetIconSize and ImageList_GetImageCount of the
// loaded library; with no list (or no library) null, false and 0.
HICON ImageListGetIcon(HIMAGELIST images, int index, UINT flags);
bool ImageListGetIconSize(HIMAGELIST images, int* cx, int* cy);
int ImageListGetImageCount(HIMAGELIST images);

}  // namespace ui
