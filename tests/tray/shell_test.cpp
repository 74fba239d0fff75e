// The component against Wine's own notification area (no recording seam).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/helpers.h"
#include "tray/TrayIcon.h"
#include "ui/Application.h"

using namespace testsupport;
using ui::TMouseButton;
using ui::TShiftState;

namespace {

class TrayShellTest : public ::testing::Test {
 protected:
  void SetUp() override { TTrayIcon::ShellNotifyIcon = nullptr; }
  void TearDown() override {
    ui::Application().OnMinimize = nullptr;
    ui::Application().OnRestore = nullptr;
  }

  // Finds the icon in Wine's task bar by pointing, then clicks it: the
  // component raises down, click, up (for the right button down, up), and
  // never OnKeySelect, also when the shell follows the release with its
  // version 4 notification of the same click.
  static void ClickTheIcon(TTrayIcon& tray, TMouseButton button = TMouseButton::Left);

  // Whether the shell knows an icon of this record (a modify succeeds).
  static bool ShellHasIcon(const NOTIFYICONDATAW& data) {
    NOTIFYICONDATAW probe = data;
    return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
  }
};

}  // namespace

TEST_F(TrayShellTest, IconIsAddedChangedAndRemoved) {
  TTrayIcon tray(nullptr);
  tray.SetHint(L"Pathwick");
  tray.SetSeparateIcon(true);
  ASSERT_NO_THROW(tray.SetActive(true));
  EXPECT_TRUE(tray.IconShown());
  EXPECT_TRUE(ShellHasIcon(tray.IconData()));

  tray.SetHint(std::wstring(80, L'p'));
  ui::TIcon other;
  other.Assign(LoadIconW(nullptr, IDI_INFORMATION));
  tray.SetIcon(other);
  EXPECT_TRUE(ShellHasIcon(tray.IconData()));

  tray.SetActive(false);
  EXPECT_FALSE(tray.IconShown());
  EXPECT_FALSE(ShellHasIcon(tray.IconData())) << "the icon is gone from the notification area";
}

// The shell's TaskbarCreated while its task bar still holds the icon (as on
// a display change): the second add is refused by the shell itself.
TEST_F(TrayShellTest, TaskbarCreatedTwiceWhileTheIconIsThere) {
  TTrayIcon tray(nullptr);
  tray.SetHint(L"Pathwick");
  tray.SetSeparateIcon(true);
  ASSERT_NO_THROW(tray.SetActive(true));
  NOTIFYICONDATAW again = tray.IconData();
  ASSERT_FALSE(Shell_NotifyIconW(NIM_ADD, &again)) << "the shell refuses a second add of the same icon";
  ErrorCapture errors;
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  SendMessageW(tray.HiddenWindow(), taskbar_created, 0, 0);
  SendMessageW(tray.HiddenWindow(), taskbar_created, 0, 0);
  EXPECT_TRUE(errors.Messages().empty()) << "no error box";
  EXPECT_TRUE(tray.IconShown());
  EXPECT_TRUE(ShellHasIcon(tray.IconData()));
  EXPECT_EQ(tray.ReaddTriesLeft(), 0);
  ClickTheIcon(tray);
}

// Mouse input on the icon in Wine's task bar comes back as the callback
// message, and so as the component's events.
TEST_F(TrayShellTest, MouseOnTheIconRaisesTheEvents) {
  TTrayIcon tray(nullptr);
  tray.SetHint(L"Pathwick");
  tray.SetSeparateIcon(true);
  tray.SetActive(true);
  ClickTheIcon(tray);
}

// The icon asks for the shell's version 4 notifications, and Wine's
// notification area takes it; a click of either button through it is still
// one click.
TEST_F(TrayShellTest, TheShellTakesVersion4AndAClickIsOneClick) {
  TTrayIcon tray(nullptr);
  tray.SetHint(L"Pathwick");
  tray.SetSeparateIcon(true);
  tray.SetActive(true);
  EXPECT_TRUE(tray.Version4());
  EXPECT_EQ(tray.IconData().uVersion, static_cast<UINT>(NOTIFYICON_VERSION_4));
  for (TMouseButton button : {TMouseButton::Left, TMouseButton::Right}) {
    SCOPED_TRACE(button == TMouseButton::Left ? "left" : "right");
    ClickTheIcon(tray, button);
  }
}

void TrayShellTest::ClickTheIcon(TTrayIcon& tray, TMouseButton button) {
  std::vector<std::string> events;
  // The handlers see this function's list: none may outlive it.
  struct Unhook {
    TTrayIcon& tray;
    ~Unhook() {
      tray.OnMouseMove = nullptr;
      tray.OnMouseDown = nullptr;
      tray.OnClick = nullptr;
      tray.OnMouseUp = nullptr;
      tray.OnKeySelect = nullptr;
    }
  } unhook{tray};
  tray.OnKeySelect = [&](ui::TComponent*, int, int) { events.push_back("key"); };
  tray.OnMouseMove = [&](ui::TComponent*, TShiftState, int, int) { events.push_back("move"); };
  tray.OnMouseDown = [&](ui::TComponent*, TMouseButton, TShiftState, int, int) { events.push_back("down"); };
  tray.OnClick = [&](ui::TComponent*) { events.push_back("click"); };
  tray.OnMouseUp = [&](ui::TComponent*, TMouseButton b, TShiftState, int, int) {
    events.push_back(b == TMouseButton::Left ? "up L" : "up R");
  };

  HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
  ASSERT_NE(taskbar, nullptr) << "the test desktop has a task bar";
  RECT client{};
  GetClientRect(taskbar, &client);
  const int y = (client.bottom - client.top) / 2;

  // The icons sit at the right end of the task bar; find ours by pointing.
  int icon_x = -1;
  for (int x = client.right - 2; x > client.right - 200 && icon_x < 0; x -= 4) {
    PostMessageW(taskbar, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    if (WaitFor([&] { return !events.empty(); }, 100)) icon_x = x;
  }
  ASSERT_GE(icon_x, 0) << "no callback from the notification area";
  // The rest of the pointing's callbacks arrive and are dropped: no state
  // tells which is the last of them.
  PumpMessages(100);
  events.clear();

  const bool left = button == TMouseButton::Left;
  PostMessageW(taskbar, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, left ? MK_LBUTTON : MK_RBUTTON, MAKELPARAM(icon_x, y));
  PostMessageW(taskbar, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, MAKELPARAM(icon_x, y));
  // A move after the click comes after everything the click sent.
  PostMessageW(taskbar, WM_MOUSEMOVE, 0, MAKELPARAM(icon_x, y));
  ASSERT_TRUE(WaitFor([&] { return !events.empty() && events.back() == "move"; }));
  if (left)
    EXPECT_EQ(events, (std::vector<std::string>{"down", "click", "up L", "move"}));
  else
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up R", "move"}));
}
