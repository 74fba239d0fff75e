// Where a popup menu goes: inside the work area of the monitor at the point,
// away from its nearer edges, and from the taskbar against the bar with the
// bar as the exclude rectangle; the monitor chosen among several; the real
// taskbar query and the simulated one of the tests.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/Screen.h"

namespace {

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

::testing::AssertionResult Placed(const ui::MenuPlacement& got, POINT at, UINT flags, std::optional<RECT> exclude) {
  auto result = ::testing::AssertionSuccess();
  if (got.at.x != at.x || got.at.y != at.y || got.flags != flags || got.exclude.has_value() != exclude.has_value() ||
      (exclude && !Same(*got.exclude, *exclude))) {
    result = ::testing::AssertionFailure();
    result << "got (" << got.at.x << ", " << got.at.y << ") flags 0x" << std::hex << got.flags << std::dec;
    if (got.exclude) result << " exclude " << Text(*got.exclude);
    result << "; wanted (" << at.x << ", " << at.y << ") flags 0x" << std::hex << flags << std::dec;
    if (exclude) result << " exclude " << Text(*exclude);
  }
  return result;
}

constexpr UINT kLeftTop = TPM_WORKAREA | TPM_LEFTALIGN | TPM_TOPALIGN;
constexpr UINT kRightTop = TPM_WORKAREA | TPM_RIGHTALIGN | TPM_TOPALIGN;
constexpr UINT kLeftBottom = TPM_WORKAREA | TPM_LEFTALIGN | TPM_BOTTOMALIGN;
constexpr UINT kRightBottom = TPM_WORKAREA | TPM_RIGHTALIGN | TPM_BOTTOMALIGN;

const RECT kScreen{0, 0, 1024, 768};
const RECT kBottomBar{0, 728, 1024, 768}, kTopBar{0, 0, 1024, 40}, kLeftBar{0, 0, 60, 768},
    kRightBar{964, 0, 1024, 768};

// Away from the nearer edges of the work area, the point moved into it; the
// taskbar only matters when the point is on it (or it lies over the area).
TEST(MenuPlacement, OpensInsideTheWorkAreaAwayFromTheNearerEdges) {
  const RECT work{100, 50, 900, 650};
  struct Case {
    const char* name;
    RECT work;
    std::optional<ui::TaskbarPosition> taskbar;
    POINT pointer;
    POINT at;
    UINT flags;
  } cases[] = {
      {"top left corner", work, {}, {100, 50}, {100, 50}, kLeftTop},
      {"top right corner", work, {}, {899, 50}, {899, 50}, kRightTop},
      {"bottom left corner", work, {}, {100, 649}, {100, 649}, kLeftBottom},
      {"bottom right corner", work, {}, {899, 649}, {899, 649}, kRightBottom},
      {"centre", work, {}, {500, 350}, {500, 350}, kLeftTop},
      {"just past the centre", work, {}, {501, 351}, {501, 351}, kRightBottom},
      {"beyond the bottom right", work, {}, {2000, 2000}, {899, 649}, kRightBottom},
      {"beyond the top left", work, {}, {-50, -50}, {100, 50}, kLeftTop},
      {"right of the area, level with its top", work, {}, {950, 60}, {899, 60}, kRightTop},
      {"below the area, at its left", work, {}, {120, 700}, {120, 649}, kLeftBottom},
      {"a taskbar elsewhere on the monitor",
       {0, 0, 1024, 728},
       ui::TaskbarPosition{kBottomBar, ABE_BOTTOM},
       {1000, 20},
       {1000, 20},
       kRightTop},
      {"a taskbar of another monitor",
       {1024, 0, 2048, 768},
       ui::TaskbarPosition{kBottomBar, ABE_BOTTOM},
       {2040, 760},
       {2040, 760},
       kRightBottom},
      {"above a bar shown over the area",
       kScreen,
       ui::TaskbarPosition{kBottomBar, ABE_BOTTOM},
       {1000, 700},
       {1000, 700},
       kRightBottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Placed(ui::PlaceMenuAt(c.pointer, c.work, c.taskbar), c.at, c.flags, std::nullopt));
  }
}

// On the taskbar, at each edge: the menu against the bar on the side away
// from it, along the bar away from the nearer end, the bar excluded (so
// submenus open beside the menu, never over the bar).
TEST(MenuPlacement, FromTheTaskbarOpensAgainstTheBar) {
  struct Case {
    const char* name;
    RECT work;
    ui::TaskbarPosition taskbar;
    POINT pointer;
    POINT at;
    UINT flags;
  } cases[] = {
      {"bottom, at the tray",
       {0, 0, 1024, 728},
       {kBottomBar, ABE_BOTTOM},
       {1000, 750},
       {1000, 728},
       kRightBottom | TPM_VERTICAL},
      {"bottom, at the start",
       {0, 0, 1024, 728},
       {kBottomBar, ABE_BOTTOM},
       {30, 760},
       {30, 728},
       kLeftBottom | TPM_VERTICAL},
      {"top", {0, 40, 1024, 768}, {kTopBar, ABE_TOP}, {1000, 10}, {1000, 40}, kRightTop | TPM_VERTICAL},
      {"top, at the start", {0, 40, 1024, 768}, {kTopBar, ABE_TOP}, {10, 0}, {10, 40}, kLeftTop | TPM_VERTICAL},
      {"left", {60, 0, 1024, 768}, {kLeftBar, ABE_LEFT}, {20, 700}, {60, 700}, kLeftBottom | TPM_HORIZONTAL},
      {"right", {0, 0, 964, 768}, {kRightBar, ABE_RIGHT}, {1000, 20}, {964, 20}, kRightTop | TPM_HORIZONTAL},
      {"right, at the bottom",
       {0, 0, 964, 768},
       {kRightBar, ABE_RIGHT},
       {1023, 767},
       {964, 767},
       kRightBottom | TPM_HORIZONTAL},
      {"an auto-hidden bar shown over the area",
       kScreen,
       {kBottomBar, ABE_BOTTOM},
       {500, 740},
       {500, 728},
       kLeftBottom | TPM_VERTICAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Placed(ui::PlaceMenuAt(c.pointer, c.work, c.taskbar), c.at, c.flags, c.taskbar.rect));
  }
}

// Two monitors side by side, the second taller and higher, the first with a
// taskbar: the work area of the monitor under the point, or of the nearest
// one, and the menu inside it.
TEST(MenuPlacement, OnTheMonitorUnderThePointOrTheNearest) {
  const RECT work_a{0, 0, 1024, 728}, work_b{1024, -200, 2304, 824};
  const std::vector<ui::MonitorArea> monitors{{kScreen, work_a}, {{1024, -200, 2304, 824}, work_b}};
  struct Case {
    const char* name;
    POINT pointer;
    RECT work;
    POINT at;
    UINT flags;
  } cases[] = {
      {"first, top left", {10, 10}, work_a, {10, 10}, kLeftTop},
      {"first, on its taskbar", {1000, 750}, work_a, {1000, 727}, kRightBottom},
      {"second, top left", {1030, -190}, work_b, {1030, -190}, kLeftTop},
      {"second, bottom right", {2300, 820}, work_b, {2300, 820}, kRightBottom},
      {"right of the second", {3000, 400}, work_b, {2303, 400}, kRightBottom},
      {"below the first", {-100, 800}, work_a, {0, 727}, kLeftBottom},
      {"below the gap, nearer the second", {1000, 900}, work_b, {1024, 823}, kLeftBottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT work = ui::WorkAreaAt(c.pointer, monitors);
    EXPECT_TRUE(Same(work, c.work)) << Text(work);
    EXPECT_TRUE(Placed(ui::PlaceMenuAt(c.pointer, work, std::nullopt), c.at, c.flags, std::nullopt));
  }
  EXPECT_TRUE(Same(ui::WorkAreaAt({5, 5}, {}), RECT{})) << "no monitors";
}

// The real query under Wine (which may have no taskbar at all), and the
// simulated taskbars that tests hand in, nested and given back.
TEST(MenuPlacement, TheTaskbarQueriedAndSimulated) {
  const std::optional<ui::TaskbarPosition> real = ui::QueryTaskbar();
  if (real) {
    EXPECT_LT(real->rect.left, real->rect.right);
    EXPECT_LT(real->rect.top, real->rect.bottom);
    EXPECT_LE(real->edge, static_cast<UINT>(ABE_BOTTOM));
  }
  const ui::TaskbarPosition bar{{0, 700, 1024, 768}, ABE_BOTTOM};
  {
    ui::TSimulatedTaskbar simulated(bar);
    auto got = ui::QueryTaskbar();
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(Same(got->rect, bar.rect)) << Text(got->rect);
    EXPECT_EQ(got->edge, static_cast<UINT>(ABE_BOTTOM));
    // The whole placement with the screen's own work areas.
    const ui::MenuPlacement on_bar = ui::PlaceMenuOnScreen({1000, 740});
    ASSERT_TRUE(on_bar.exclude.has_value());
    EXPECT_TRUE(Same(*on_bar.exclude, bar.rect));
    EXPECT_EQ(on_bar.at.y, 700);
    EXPECT_EQ(on_bar.flags, kRightBottom | TPM_VERTICAL);
    {
      ui::TSimulatedTaskbar none(std::nullopt);
      EXPECT_FALSE(ui::QueryTaskbar().has_value());
      EXPECT_FALSE(ui::PlaceMenuOnScreen({1000, 740}).exclude.has_value());
    }
    got = ui::QueryTaskbar();
    ASSERT_TRUE(got.has_value()) << "the outer simulation is back";
    EXPECT_TRUE(Same(got->rect, bar.rect));
  }
  const std::optional<ui::TaskbarPosition> after = ui::QueryTaskbar();
  ASSERT_EQ(after.has_value(), real.has_value()) << "the real query is back";
  if (after) EXPECT_TRUE(Same(after->rect, real->rect));
  // Without a bar, a point far outside the screen still lands in a work area.
  ui::TSimulatedTaskbar none(std::nullopt);
  const ui::MenuPlacement distant = ui::PlaceMenuOnScreen({100000, 100000});
  const RECT work = ui::WorkAreaAt(distant.at, ui::MonitorAreas());
  EXPECT_TRUE(distant.at.x >= work.left && distant.at.x <= work.right && distant.at.y >= work.top &&
              distant.at.y <= work.bottom)
      << Text(work);
  EXPECT_EQ(distant.flags, kRightBottom);
}

}  // namespace
