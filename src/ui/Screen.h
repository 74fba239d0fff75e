#pragma once
// The screen: its font names, its monitors' work areas, the taskbar, and
// where a popup menu goes on it.
//
// The screen's font names: "Default" and every face name that the screen
// device enumerates for all character sets, each once, sorted without regard
// to case by the user's locale. Built once, on first use.

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ui {

const std::vector<std::wstring>& ScreenFonts();
// Whether the list holds the name, compared without regard to case.
bool ScreenFontInstalled(const std::wstring& name);

// Where a popup menu goes and how TrackPopupMenuEx is to align it.
struct MenuPlacement {
  POINT at{};
  // TPM_LEFTALIGN or TPM_RIGHTALIGN, TPM_TOPALIGN or TPM_BOTTOMALIGN,
  // TPM_WORKAREA, and with an exclude rectangle TPM_VERTICAL (a bar at the
  // top or bottom) or TPM_HORIZONTAL (a bar at the left or right).
  UINT flags = 0;
  // What the menu and its submenus never cover (TPMPARAMS.rcExclude).
  std::optional<RECT> exclude;
};

// The taskbar's rectangle and the screen edge it sits on (ABE_*).
struct TaskbarPosition {
  RECT rect{};
  UINT edge = ABE_BOTTOM;
};

// The placement of a menu opened at `at` on a monitor with this work area
// (less the taskbar where the bar lies over it). On the taskbar the menu
// opens against the bar, beside it, and the bar is the exclude rectangle;
// elsewhere it opens away from the nearer edges of the work area. Either way
// from the point moved into the work area, so the menu lies inside it.
MenuPlacement PlaceMenuAt(POINT at, const RECT& work_area, std::optional<TaskbarPosition> taskbar);

// A monitor's rectangle and its work area.
struct MonitorArea {
  RECT monitor{};
  RECT work{};
};
// The work area of the monitor that holds the point, or else of the one
// nearest to it (the first of equals); an empty rectangle for no monitors.
RECT WorkAreaAt(POINT at, std::span<const MonitorArea> monitors);
// Every monitor's rectangle and work area.
std::vector<MonitorArea> MonitorAreas();
// The shell's taskbar (SHAppBarMessage ABM_GETTASKBARPOS), or nothing where
// there is none; while a TSimulatedTaskbar lives on this thread, its taskbar.
std::optional<TaskbarPosition> QueryTaskbar();
// PlaceMenuAt for the monitors and the taskbar there are now.
MenuPlacement PlaceMenuOnScreen(POINT at);

// For tests: while one lives, QueryTaskbar answers with its taskbar (or with
// none) on this thread.
class TSimulatedTaskbar {
 public:
  explicit TSimulatedTaskbar(std::optional<TaskbarPosition> taskbar);
  ~TSimulatedTaskbar();
  TSimulatedTaskbar(const TSimulatedTaskbar&) = delete;
  TSimulatedTaskbar& operator=(const TSimulatedTaskbar&) = delete;

 private:
  std::optional<std::optional<TaskbarPosition>> outer_;
};

}  // namespace ui
