// The real Pathwick.exe under Wine, driven from outside as a user would:
// the tray callback message stands for a click on the icon, key presses go
// into the open menu.
#include <gtest/gtest.h>

#include "support/helpers.h"

using namespace testsupport;

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<ChildProcess>(PathwickExe());
    ASSERT_TRUE(app_->Running());
    ASSERT_TRUE(WaitFor([&] { return Tray() != nullptr; }, 15000)) << "no tray window";
  }
  void TearDown() override { app_.reset(); }

  HWND Tray() const { return app_->FindWindowOfClass(L"PathwickTrayIcon"); }
  HWND Form() const { return app_->FindWindowOfClass(L"PathwickForm"); }
  HWND AppWindow() const { return app_->FindWindowOfClass(L"PathwickApplication"); }
  HWND Menu() const { return app_->FindWindowOfClass(L"#32768", true); }

  // A button released over the icon, with the cursor at (x, y).
  HWND ClickIcon(UINT button_up, int x, int y) {
    SetCursorPos(x, y);
    PostMessageW(Tray(), WM_USER + 1, 0, button_up);
    WaitFor([&] { return Menu() != nullptr; }, 8000);
    return Menu();
  }
  void Key(UINT vk) {
    HWND menu = Menu();
    PostMessageW(menu, WM_KEYDOWN, vk, 1);
    PostMessageW(menu, WM_KEYUP, vk, 0xC0000001);
    PumpMessages(250);
  }

  std::unique_ptr<ChildProcess> app_;
};

TEST_F(ProgramTest, StartsWithOnlyItsTrayWindow) {
  PumpMessages(300);
  ASSERT_NE(Form(), nullptr);
  EXPECT_EQ(WindowText(Form()), L"Pathwick");
  EXPECT_FALSE(IsWindowVisible(Form())) << "the settings window stays hidden";
  ASSERT_NE(AppWindow(), nullptr);
  EXPECT_FALSE(IsWindowVisible(AppWindow())) << "no task bar button while in the tray";
  EXPECT_TRUE(app_->Windows(true).empty()) << "no visible window at all";
}

TEST_F(ProgramTest, EitherButtonOpensTheMenuWithItsTopLeftAtTheCursor) {
  struct Case {
    UINT button;
    int x, y;
  } cases[] = {{WM_LBUTTONUP, 300, 200}, {WM_RBUTTONUP, 420, 260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    HWND menu = ClickIcon(c.button, c.x, c.y);
    ASSERT_NE(menu, nullptr);
    RECT r{};
    GetWindowRect(menu, &r);
    EXPECT_EQ(r.left, c.x);
    EXPECT_EQ(r.top, c.y);
    if (c.button == WM_LBUTTONUP) {
      PumpMessages(600);
      SaveScreenshot(L"tray-menu");
    }
    Key(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return Menu() == nullptr; }, 5000));
  }
  EXPECT_TRUE(app_->Running());
}

TEST_F(ProgramTest, SettingsThenCloseBoxThenExit) {
  // With nothing selected the first VK_UP selects the last item, "Exit".
  ASSERT_NE(ClickIcon(WM_LBUTTONUP, 500, 300), nullptr);
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(Form()) != FALSE; }, 8000)) << "Settings shows the window";
  EXPECT_TRUE(IsWindowVisible(AppWindow())) << "a task bar button while the window is shown";
  PumpMessages(300);
  SaveScreenshot(L"settings-window");

  SendMessageW(Form(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(Form()); }, 5000)) << "the close box hides the window";
  EXPECT_FALSE(IsWindowVisible(AppWindow()));
  EXPECT_TRUE(app_->Running()) << "the close box never ends the program";

  ASSERT_NE(ClickIcon(WM_RBUTTONUP, 500, 300), nullptr);
  Key(VK_UP);
  Key(VK_RETURN);
  ASSERT_TRUE(app_->WaitExit(15000)) << "Exit ends the program";
  EXPECT_EQ(app_->ExitCode(), 0u);
}

}  // namespace

namespace {

BOOL CALLBACK CollectText(HWND child, LPARAM lp) {
  *reinterpret_cast<std::wstring*>(lp) += WindowText(child) + L"\n";
  return TRUE;
}

// A stored option of the wrong registry type makes start-up fail at loading
// the options: the error box shows the text, and since start-up stopped
// before the window state was set, the settings window is shown normally.
TEST(ProgramStartFailure, BadStoredOptionShowsTheErrorAndThenTheWindow) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Varkel\\Pathwick", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  DWORD one = 1;
  RegSetValueExW(key, L"ShowFiles", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  {
    ChildProcess app(PathwickExe());
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = app.FindWindowOfClass(L"#32770", true)) != nullptr; }, 15000))
        << "an error box";
    std::wstring text;
    EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
    EXPECT_NE(text.find(L"Invalid data type for 'ShowFiles'"), std::wstring::npos) << std::string(text.begin(), text.end());
    PumpMessages(300);
    SaveScreenshot(L"startup-error");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    HWND form = nullptr;
    EXPECT_TRUE(WaitFor(
        [&] {
          form = app.FindWindowOfClass(L"PathwickForm");
          return form && IsWindowVisible(form);
        },
        10000))
        << "the settings window is shown normally";
    EXPECT_TRUE(app.Running());
  }
  RegDeleteValueW(key, L"ShowFiles");
  RegCloseKey(key);
}

}  // namespace
