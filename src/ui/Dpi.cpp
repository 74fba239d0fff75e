#include "ui/Dpi.h"

#include <shellapi.h>
#include <shlobj.h>

#include <initializer_list>

#include "ui/CommonControls.h"

namespace ui {
namespace {

using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);

// MinGW's uuid library lacks it.
const IID kIidImageList = {0x46EB5926, 0x582E, 0x4017, {0x9F, 0xDF, 0xE8, 0x99, 0x8D, 0xAA, 0x09, 0x50}};

// Returns null when the module or the export is missing, so callers must test the result. With
// load false, only a module already in the process is searched.
template <typename Fn>
Fn Entry(const wchar_t* module, const char* name, bool load) {
  HMODULE handle = GetModuleHandleW(module);
  // shcore is a system DLL that stays loaded for the process's lifetime.
  if (!handle && load) handle = LoadLibraryW(module);
  return handle ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name))) : nullptr;
}

GetDpiForMonitorFn DpiForMonitorEntry() {
  // Looked up once; a null result is kept too, so a system without the export is not searched
  // again.
  static const GetDpiForMonitorFn entry = Entry<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor", true);
  return entry;
}

}  // namespace

void EnablePerMonitorDpiAwareness() {
  auto set = Entry<SetProcessDpiAwarenessContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext", false);
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2. Refused when the awareness
  // is set already or the context is unknown: the manifest's then stands.
  if (set) set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
}

int SystemDpi() {
  HDC dc = GetDC(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : kBaseDpi;
}

int MonitorDpi(HMONITOR monitor) {
  UINT x = 0, y = 0;
  auto entry = DpiForMonitorEntry();
  if (monitor && entry && SUCCEEDED(entry(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && y > 0)
    return static_cast<int>(y);
  return SystemDpi();
}

HMONITOR MonitorAt(POINT at) { return MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST); }

int DpiAt(POINT at) { return MonitorDpi(MonitorAt(at)); }

RECT WorkAreaAt(POINT at) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // Falls back to the primary monitor's work area, then to its full size, so the caller gets a
  // usable rectangle.
  if (HMONITOR monitor = MonitorAt(at); monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return work;
}

int WindowDpi(HWND window) {
  static const auto entry = Entry<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow", false);
  if (window && entry) {
    if (UINT dpi = entry(window); dpi > 0) return static_cast<int>(dpi);
  }
  return window ? MonitorDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)) : SystemDpi();
}

namespace {
int IconSizeForDpi(int metric, int dpi) {
  using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
  static const auto entry = Entry<GetSystemMetricsForDpiFn>(L"user32.dll", "GetSystemMetricsForDpi", false);
  if (entry) {
    if (int size = entry(metric, static_cast<UINT>(dpi)); size > 0) return size;
  }
  return MulDiv(GetSystemMetrics(metric), dpi, SystemDpi());
}
}  // namespace

int SmallIconSizeForDpi(int dpi) { return IconSizeForDpi(SM_CXSMICON, dpi); }

int LargeIconSizeForDpi(int dpi) { return IconSizeForDpi(SM_CXICON, dpi); }

UINT DpiChangedMessage() {
  static const UINT message = RegisterWindowMessageW(L"PathwickDpiChanged");
  return message;
}

int ImageListIconSize(HIMAGELIST images) {
  int cx = 0, cy = 0;
  return ImageListGetIconSize(images, &cx, &cy) ? cy : 0;
}

bool IsSystemImageList(HIMAGELIST images) {
  if (!images) return false;
  for (int kind : {SHIL_SMALL, SHIL_LARGE, SHIL_EXTRALARGE, SHIL_SYSSMALL}) {
    void* list = nullptr;
    if (SUCCEEDED(SHGetImageList(kind, kIidImageList, &list)) && static_cast<HIMAGELIST>(list) == images) return true;
  }
  for (UINT size_flag : {SHGFI_SMALLICON, SHGFI_LARGEICON}) {
    SHFILEINFOW sfi{};
    if (reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"x", FILE_ATTRIBUTE_NORMAL, &sfi, sizeof sfi,
                                                    SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | size_flag)) ==
        images)
      return true;
  }
  return false;
}

HIMAGELIST SystemImageListFor(int size, int* icon_size) {
  HIMAGELIST exact = nullptr, larger = nullptr, largest = nullptr;
  int larger_size = 0, largest_size = 0;
  // With lists of 16, 32 and 48 pixels, size 20 takes 32: 48 is larger too but does not beat it.
  // Size 64 finds nothing larger and takes 48.
  for (int kind : {SHIL_SMALL, SHIL_LARGE, SHIL_EXTRALARGE}) {
    void* list = nullptr;
    // A kind the shell cannot supply is skipped; the others still compete.
    if (FAILED(SHGetImageList(kind, kIidImageList, &list)) || !list) continue;
    auto images = static_cast<HIMAGELIST>(list);
    int s = ImageListIconSize(images);
    if (s == size && !exact) exact = images;
    if (s > size && (!larger || s < larger_size)) larger = images, larger_size = s;
    if (s > largest_size) largest = images, largest_size = s;
  }
  HIMAGELIST chosen = exact ? exact : larger ? larger : largest;
  if (icon_size) *icon_size = exact ? size : larger ? larger_size : largest_size;
  return chosen;
}

}  // namespace ui
