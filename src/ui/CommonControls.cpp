/*
 * Reaches comctl32 through function pointers looked up at run time instead of linking to it. The
 * public functions go through Library(), so whichever is called first does the loading, and
 * std::call_once makes other threads wait until the table is filled.
 */
#include "ui/CommonControls.h"

#include <mutex>

namespace ui {

namespace {

using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
using GetIconFn = HICON(WINAPI*)(HIMAGELIST, int, UINT);
using GetIconSizeFn = BOOL(WINAPI*)(HIMAGELIST, int*, int*);
using GetImageCountFn = int(WINAPI*)(HIMAGELIST);

// A pointer stays null when the load failed or the export is absent, so callers test the one they
// need before using it.
struct TCommonControls {
  HMODULE module = nullptr;
  GetIconFn get_icon = nullptr;
  GetIconSizeFn get_icon_size = nullptr;
  GetImageCountFn get_image_count = nullptr;
};

std::once_flag g_once;
TCommonControls g_library;

// The library, loaded and its classes registered on the first call; kept for
// the process's life (the system's window classes refer to it).
const TCommonControls& Library() {
  // The early return on a failed load still counts as the one run: later calls find the empty
  // table and do not try again.
  std::call_once(g_once, [] {
    HMODULE module = LoadLibraryW(L"comctl32.dll");
    if (!module) return;
    g_library.get_icon = reinterpret_cast<GetIconFn>(GetProcAddress(module, "ImageList_GetIcon"));
    g_library.get_icon_size = reinterpret_cast<GetIconSizeFn>(GetProcAddress(module, "ImageList_GetIconSize"));
    g_library.get_image_count = reinterpret_cast<GetImageCountFn>(GetProcAddress(module, "ImageList_GetImageCount"));
    if (auto init = reinterpret_cast<InitFn>(GetProcAddress(module, "InitCommonControlsEx"))) {
      INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
      init(&icc);
    }
    g_library.module = module;
  });
  return g_library;
}

}  // namespace

bool EnsureCommonControls() { return Library().module != nullptr; }

HICON ImageListGetIcon(HIMAGELIST images, int index, UINT flags) {
  const auto& library = Library();
  return images && library.get_icon ? library.get_icon(images, index, flags) : nullptr;
}

bool ImageListGetIconSize(HIMAGELIST images, int* cx, int* cy) {
  const auto& library = Library();
  return images && library.get_icon_size && library.get_icon_size(images, cx, cy);
}

int ImageListGetImageCount(HIMAGELIST images) {
  const auto& library = Library();
  return images && library.get_image_count ? library.get_image_count(images) : 0;
}

}  // namespace ui
