#pragma once
// Dots per inch, per monitor. The program is per-monitor aware: the system
// does not stretch its windows, so every size is scaled here from its value
// at 96 DPI, by the DPI of the monitor the thing is shown on.
//
// The per-monitor entry points (shcore's GetDpiForMonitor, user32's
// SetProcessDpiAwarenessContext) are looked up when first needed: where the
// system lacks them, the system DPI stands for every monitor.

#include <windows.h>
#include <commctrl.h>

namespace ui {

inline constexpr int kBaseDpi = 96;

// value, given at 96 DPI, at dpi.
inline int ScaleForDpi(int value, int dpi) { return MulDiv(value, dpi, kBaseDpi); }

// Asks for per-monitor awareness (v2); a system that refuses it or does not
// know it leaves the awareness the manifest gave.
void EnablePerMonitorDpiAwareness();

// The DPI of the screen as a whole (LOGPIXELSY of the screen DC).
int SystemDpi();
// The effective DPI of a monitor; the system DPI where it cannot be asked.
int MonitorDpi(HMONITOR monitor);
// The monitor that holds the point (the nearest one when none does), its DPI
// and its work area.
HMONITOR MonitorAt(POINT at);
int DpiAt(POINT at);
RECT WorkAreaAt(POINT at);
// The DPI a window is shown at.
int WindowDpi(HWND window);

// The system's small (SM_CXSMICON) and large (SM_CXICON) icon sizes at dpi:
// GetSystemMetricsForDpi where the system has it, else the system's sizes
// scaled from the system DPI.
int SmallIconSizeForDpi(int dpi);
int LargeIconSizeForDpi(int dpi);

// Sent by a form to every window on it once it has taken a new DPI (its
// children moved and their fonts set): wParam the new DPI, lParam the old.
// Controls whose sizes are not in their window's place (column widths,
// image lists, entry heights) follow it here.
UINT DpiChangedMessage();

// The system image list whose icons are size pixels square; failing that,
// the smallest one of larger icons (they are scaled down when drawn), and
// failing that the largest. icon_size receives its icon size. Null when the
// shell gives no list. The lists are the shell's: never destroyed.
HIMAGELIST SystemImageListFor(int size, int* icon_size = nullptr);
// Whether images is one of the shell's system image lists (of any size).
bool IsSystemImageList(HIMAGELIST images);
// The icon size of an image list (0 for none).
int ImageListIconSize(HIMAGELIST images);

}  // namespace ui
