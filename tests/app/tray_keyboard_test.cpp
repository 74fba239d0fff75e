// The real Pathwick.exe under Wine: the tray icon chosen from the keyboard,
// driven as the shell reports it with its version 4 notifications (the event
// in the low word of lParam, the icon's anchor point in wParam), and the
// mouse clicks that come with a notification of their own.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "support/helpers.h"

using namespace testsupport;

namespace {

class TrayKeyboardTest : public ::testing::Test {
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
  // The shell's notification of the icon, with the anchor point.
  void Notify(UINT event, int x, int y) { PostMessageW(Tray(), WM_USER + 1, MAKEWPARAM(x, y), MAKELPARAM(event, 0)); }
  HWND WaitMenu() {
    if (!WaitFor([&] { return MenusOpen() == 1; }, 8000)) return nullptr;
    return OpenPopupMenus(thread_).front();
  }
  // Escape closes the open menu; true once it and its loop are over.
  bool CloseMenu(HWND menu) {
    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(menu, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    return WaitFor([&] { return MenusOpen() == 0 && !InMenuLoop(thread_); }, 5000);
  }

  std::unique_ptr<ChildProcess> app_;
  DWORD thread_ = 0;
};

// Enter or Space (NIN_KEYSELECT, or NIN_SELECT with no click before it) and
// the Apps key or Shift+F10 (WM_CONTEXTMENU) open the tray menu with its top
// left at the icon's anchor point, wherever the cursor is.
TEST_F(TrayKeyboardTest, KeyboardSelectionOpensTheMenuAtTheAnchor) {
  struct Case {
    const char* name;
    UINT event;
    int x, y;
  } cases[] = {
      {"NIN_KEYSELECT", NIN_KEYSELECT, 300, 200},
      {"NIN_SELECT from the keyboard", NIN_SELECT, 420, 260},
      {"WM_CONTEXTMENU", WM_CONTEXTMENU, 250, 330},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCursorPos(20, 20);
    Notify(c.event, c.x, c.y);
    HWND menu = WaitMenu();
    ASSERT_NE(menu, nullptr) << "the tray menu pops up";
    RECT r{};
    GetWindowRect(menu, &r);
    EXPECT_EQ(r.left, c.x);
    EXPECT_EQ(r.top, c.y);
    ASSERT_TRUE(CloseMenu(menu));
  }
  EXPECT_TRUE(app_->Running());
}

// A second Enter while the menu is open (Windows sends NIN_KEYSELECT twice
// for Enter) leaves the one menu open.
TEST_F(TrayKeyboardTest, ASecondSelectionWhileOpenOpensNoSecondMenu) {
  Notify(NIN_KEYSELECT, 300, 200);
  HWND menu = WaitMenu();
  ASSERT_NE(menu, nullptr);
  Notify(NIN_KEYSELECT, 300, 200);
  ASSERT_TRUE(WaitHandled(Tray()));
  EXPECT_EQ(MenusOpen(), 1u);
  ASSERT_TRUE(CloseMenu(menu));
  ASSERT_TRUE(WaitHandled(Tray()));
  EXPECT_EQ(MenusOpen(), 0u) << "nothing reopens it";
}

// A click as the version 4 shell reports it, the button's release followed
// by the click's own notification: the menu opens once, at the cursor, as
// before; also when that notification comes only after the menu has closed.
TEST_F(TrayKeyboardTest, AClickWithItsNotificationOpensTheMenuOnce) {
  struct Case {
    const char* name;
    UINT release, follow_up;
    bool follow_up_late;
  } cases[] = {
      {"left click", WM_LBUTTONUP, NIN_SELECT, false},
      {"right click", WM_RBUTTONUP, WM_CONTEXTMENU, false},
      {"left click, its select after the menu", WM_LBUTTONUP, NIN_SELECT, true},
      {"right click, its context menu after the menu", WM_RBUTTONUP, WM_CONTEXTMENU, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCursorPos(350, 240);
    Notify(c.release, 12, 32);
    if (!c.follow_up_late) Notify(c.follow_up, 12, 32);
    HWND menu = WaitMenu();
    ASSERT_NE(menu, nullptr) << "the tray menu pops up";
    RECT r{};
    GetWindowRect(menu, &r);
    EXPECT_EQ(r.left, 350) << "at the cursor";
    EXPECT_EQ(r.top, 240);
    ASSERT_TRUE(CloseMenu(menu));
    if (c.follow_up_late) Notify(c.follow_up, 12, 32);
    ASSERT_TRUE(WaitHandled(Tray())) << "the notification has been handled";
    EXPECT_EQ(MenusOpen(), 0u) << "no second menu";
    EXPECT_FALSE(InMenuLoop(thread_));
  }
}

}  // namespace
