// The real Pathwick.exe under Wine: wherever the tray menu is asked for (the
// icon's anchor point from the keyboard, the cursor for a click), it opens
// wholly inside the work area, away from the nearer edges.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/helpers.h"
#include "ui/Screen.h"

using namespace testsupport;

namespace {

std::string Text(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

class ProgramMenuPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<ChildProcess>(PathwickExe());
    ASSERT_TRUE(app_->Running());
    ASSERT_TRUE(WaitFor([&] { return Tray() != nullptr; }, 15000)) << "no tray window";
    ASSERT_TRUE(WaitHandled(Tray())) << "start-up has run to the message loop";
    thread_ = GetWindowThreadProcessId(Tray(), nullptr);
  }
  void TearDown() override { app_.reset(); }

  HWND Tray() const { return app_->FindWindowOfClass(L"PathwickTrayIcon"); }
  size_t MenusOpen() const { return OpenPopupMenus(thread_).size(); }
  // The shell's version 4 notification of the icon, with the anchor point.
  void Notify(UINT event, int x, int y) { PostMessageW(Tray(), WM_USER + 1, MAKEWPARAM(x, y), MAKELPARAM(event, 0)); }
  HWND WaitMenu() {
    if (!WaitFor([&] { return MenusOpen() == 1; }, 8000)) return nullptr;
    return OpenPopupMenus(thread_).front();
  }
  bool CloseMenu(HWND menu) {
    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(menu, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    return WaitFor([&] { return MenusOpen() == 0 && !InMenuLoop(thread_); }, 5000);
  }

  std::unique_ptr<ChildProcess> app_;
  DWORD thread_ = 0;
};

// The anchor near each corner, beyond the screen, and a click with the
// cursor in the bottom right corner: the menu inside the work area, its
// corner nearest the point at the point (moved into the work area).
TEST_F(ProgramMenuPlacementTest, TheTrayMenuOpensInsideTheWorkArea) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* name;
    UINT event;
    POINT anchor;  // the notification's point
    POINT cursor;
    bool right, bottom;  // which edges of the menu are at the point
  } cases[] = {
      {"Enter, near the bottom right corner", NIN_KEYSELECT, {cx - 14, cy - 12}, {20, 20}, true, true},
      {"Apps key, near the bottom right corner", WM_CONTEXTMENU, {cx - 30, cy - 4}, {20, 20}, true, true},
      {"Enter, near the top right corner", NIN_KEYSELECT, {cx - 10, 8}, {20, 20}, true, false},
      {"Enter, near the bottom left corner", NIN_KEYSELECT, {6, cy - 8}, {20, 20}, false, true},
      {"Enter, beyond the bottom right", NIN_KEYSELECT, {cx + 300, cy + 200}, {20, 20}, true, true},
      {"a click, the cursor in the bottom right corner", WM_LBUTTONUP, {12, 32}, {cx - 1, cy - 1}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCursorPos(c.cursor.x, c.cursor.y);
    Notify(c.event, c.anchor.x, c.anchor.y);
    if (c.event == WM_LBUTTONUP) Notify(NIN_SELECT, c.anchor.x, c.anchor.y);
    HWND menu = WaitMenu();
    ASSERT_NE(menu, nullptr) << "the tray menu pops up";
    RECT shown{};
    GetWindowRect(menu, &shown);
    const POINT point = c.event == WM_LBUTTONUP ? c.cursor : c.anchor;
    const RECT work = ui::WorkAreaAt(point, ui::MonitorAreas());
    EXPECT_TRUE(shown.left >= work.left && shown.top >= work.top && shown.right <= work.right &&
                shown.bottom <= work.bottom)
        << Text(shown) << " in " << Text(work);
    // Wine answers the taskbar query with a bar one pixel high along the
    // bottom of the screen, over the work area: the menu stays above it, and
    // from it, against it.
    RECT area = work;
    bool on_bar = false;
    if (const auto bar = ui::QueryTaskbar(); bar && bar->edge == ABE_BOTTOM) {
      RECT overlap{};
      EXPECT_FALSE(IntersectRect(&overlap, &shown, &bar->rect)) << Text(shown) << " over the bar " << Text(bar->rect);
      if (bar->rect.top < area.bottom && bar->rect.bottom > area.top) area.bottom = bar->rect.top;
      on_bar = PtInRect(&bar->rect, point);
    }
    const POINT at{std::clamp(point.x, area.left, area.right - 1),
                   on_bar ? area.bottom : std::clamp(point.y, area.top, area.bottom - 1)};
    EXPECT_EQ(c.right ? shown.right : shown.left, at.x) << Text(shown);
    EXPECT_EQ(c.bottom ? shown.bottom : shown.top, at.y) << Text(shown);
    ASSERT_TRUE(CloseMenu(menu));
    ASSERT_TRUE(WaitHandled(Tray()));
  }
  EXPECT_TRUE(app_->Running());
  // The pointer goes back where the other tests expect none of the program's
  // menus: left in the corner, a later test's own move can be overtaken by
  // the display's report of this one.
  SetCursorPos(60, 60);
  EXPECT_TRUE(WaitFor(
      [] {
        POINT p{};
        return GetCursorPos(&p) && p.x == 60 && p.y == 60;
      },
      5000));
}

}  // namespace
