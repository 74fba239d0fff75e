#include "ui/Screen.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "ui/Strings.h"

namespace ui {
namespace {

int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) {
  auto* names = reinterpret_cast<std::vector<std::wstring>*>(param);
  std::wstring face = font->lfFaceName;
  // The enumeration gives a face once per character set, one after another.
  if (names->empty() || CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, names->back().c_str(), -1,
                                       face.c_str(), -1) != CSTR_EQUAL)
    names->push_back(face);
  // A non-zero result keeps the enumeration going.
  return 1;
}

// What a TSimulatedTaskbar hands in: a taskbar, or none.
thread_local std::optional<std::optional<TaskbarPosition>> simulated_taskbar;

bool Holds(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// How far the point lies from the rectangle, squared (0 inside it).
long long DistanceSquared(const RECT& r, POINT p) {
  auto off = [](long v, long low, long high) -> long long {
    if (v < low) return static_cast<long long>(low) - v;
    if (v >= high) return static_cast<long long>(v) - high + 1;
    return 0;
  };
  const long long dx = off(p.x, r.left, r.right), dy = off(p.y, r.top, r.bottom);
  return dx * dx + dy * dy;
}

// The work area less the part a taskbar on its edge covers (an auto-hidden
// bar shown over it); as it is when nothing would be left.
RECT AreaBesideTaskbar(const RECT& work, const TaskbarPosition& bar) {
  if (!Overlap(work, bar.rect)) return work;
  RECT area = work;
  switch (bar.edge) {
    case ABE_BOTTOM: area.bottom = std::min(area.bottom, bar.rect.top); break;
    case ABE_TOP: area.top = std::max(area.top, bar.rect.bottom); break;
    case ABE_LEFT: area.left = std::max(area.left, bar.rect.right); break;
    case ABE_RIGHT: area.right = std::min(area.right, bar.rect.left); break;
    default: break;
  }
  return area.left < area.right && area.top < area.bottom ? area : work;
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info))
    reinterpret_cast<std::vector<MonitorArea>*>(param)->push_back(MonitorArea{info.rcMonitor, info.rcWork});
  return TRUE;
}

}  // namespace

const std::vector<std::wstring>& ScreenFonts() {
  static const std::vector<std::wstring> fonts = [] {
    std::vector<std::wstring> names;
    names.push_back(L"Default");
    HDC dc = GetDC(nullptr);
    LOGFONTW lf{};
    // With the face name left empty, this character set makes the enumeration cover all faces.
    lf.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &lf, CollectFace, reinterpret_cast<LPARAM>(&names), 0);
    ReleaseDC(nullptr, dc);
    std::stable_sort(names.begin(), names.end(),
                     [](const std::wstring& a, const std::wstring& b) { return CompareTextLocale(a, b) < 0; });
    // CollectFace compares neighbours only; sorting first brings the remaining repeats together.
    // The stable sort keeps the spelling found first.
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::wstring& a, const std::wstring& b) { return CompareTextLocale(a, b) == 0; }),
                names.end());
    return names;
  }();
  return fonts;
}

bool ScreenFontInstalled(const std::wstring& name) {
  const auto& fonts = ScreenFonts();
  return std::any_of(fonts.begin(), fonts.end(),
                     [&](const std::wstring& f) { return CompareTextLocale(f, name) == 0; });
}

MenuPlacement PlaceMenuAt(POINT at, const RECT& work_area, std::optional<TaskbarPosition> taskbar) {
  const RECT area = taskbar ? AreaBesideTaskbar(work_area, *taskbar) : work_area;
  MenuPlacement placement;
  // The point moved to the nearest pixel of the area.
  placement.at.x = std::clamp(at.x, area.left, area.right - 1);
  placement.at.y = std::clamp(at.y, area.top, area.bottom - 1);
  // Away from the nearer edges: a point right of the middle is the menu's
  // right edge, one below it the menu's bottom.
  const bool right = placement.at.x > area.left + (area.right - area.left) / 2;
  const bool below = placement.at.y > area.top + (area.bottom - area.top) / 2;
  placement.flags = TPM_WORKAREA | (right ? TPM_RIGHTALIGN : TPM_LEFTALIGN) | (below ? TPM_BOTTOMALIGN : TPM_TOPALIGN);
  if (!taskbar || !Holds(taskbar->rect, at)) return placement;
  // On the bar: against it, on the side away from it; along it as anywhere.
  UINT along = placement.flags & (TPM_LEFTALIGN | TPM_RIGHTALIGN | TPM_TOPALIGN | TPM_BOTTOMALIGN);
  switch (taskbar->edge) {
    case ABE_BOTTOM:
      placement.at.y = area.bottom;
      along = (along & ~TPM_TOPALIGN) | TPM_BOTTOMALIGN | TPM_VERTICAL;
      break;
    case ABE_TOP:
      placement.at.y = area.top;
      along = (along & ~TPM_BOTTOMALIGN) | TPM_VERTICAL;
      break;
    case ABE_LEFT:
      placement.at.x = area.left;
      along = (along & ~TPM_RIGHTALIGN) | TPM_HORIZONTAL;
      break;
    case ABE_RIGHT:
      placement.at.x = area.right;
      along = (along & ~TPM_LEFTALIGN) | TPM_RIGHTALIGN | TPM_HORIZONTAL;
      break;
    default: return placement;
  }
  placement.flags = TPM_WORKAREA | along;
  placement.exclude = taskbar->rect;
  return placement;
}

RECT WorkAreaAt(POINT at, std::span<const MonitorArea> monitors) {
  const MonitorArea* best = nullptr;
  long long best_distance = LLONG_MAX;
  for (const MonitorArea& m : monitors)
    if (const long long d = DistanceSquared(m.monitor, at); d < best_distance) {
      best = &m;
      best_distance = d;
    }
  return best ? best->work : RECT{};
}

std::vector<MonitorArea> MonitorAreas() {
  std::vector<MonitorArea> monitors;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

std::optional<TaskbarPosition> QueryTaskbar() {
  if (simulated_taskbar) return *simulated_taskbar;
  APPBARDATA bar{};
  bar.cbSize = sizeof(bar);
  if (!SHAppBarMessage(ABM_GETTASKBARPOS, &bar)) return std::nullopt;
  if (bar.rc.left >= bar.rc.right || bar.rc.top >= bar.rc.bottom || bar.uEdge > ABE_BOTTOM) return std::nullopt;
  return TaskbarPosition{bar.rc, bar.uEdge};
}

MenuPlacement PlaceMenuOnScreen(POINT at) {
  std::vector<MonitorArea> monitors = MonitorAreas();
  RECT work = WorkAreaAt(at, monitors);
  if (monitors.empty() && !SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return PlaceMenuAt(at, work, QueryTaskbar());
}

TSimulatedTaskbar::TSimulatedTaskbar(std::optional<TaskbarPosition> taskbar) : outer_(simulated_taskbar) {
  simulated_taskbar.emplace(taskbar);
}

TSimulatedTaskbar::~TSimulatedTaskbar() { simulated_taskbar = outer_; }

}  // namespace ui
