// The real Pathwick.exe under Wine through the ends of its life: the settings
// window's close box, a session's end that is cancelled or goes through (also
// with the tray menu open), and Exit, which takes the icon and every window
// away before the process goes.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/SingleInstance.h"
#include "options/options_fixture.h"
#include "support/helpers.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

class Lifecycle : public optionstest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    app_ = std::make_unique<ChildProcess>(PathwickExe());
    ASSERT_TRUE(app_->Running());
    ASSERT_TRUE(WaitFor([&] { return Tray() != nullptr && Form() != nullptr; }, 15000)) << "no tray window";
    ASSERT_TRUE(WaitFor([&] { return TrayHasIcon(); }, 10000)) << "no icon in the tray";
  }
  void TearDown() override {
    app_.reset();
    StoreTest::TearDown();
  }

  HWND Tray() const { return app_->FindWindowOfClass(L"PathwickTrayIcon"); }
  HWND Form() const { return app_->FindWindowOfClass(L"PathwickForm"); }
  HWND Menu() const { return app_->FindWindowOfClass(L"#32768", true); }
  std::vector<std::wstring> VisibleWindows() const {
    std::vector<std::wstring> names;
    for (HWND h : app_->Windows(true)) names.push_back(ClassName(h) + L" \"" + WindowText(h) + L"\"");
    return names;
  }
  static std::string Listed(const std::vector<std::wstring>& names) {
    std::wstring all;
    for (const auto& n : names) all += n + L"; ";
    return ui::ToUtf8(all);
  }
  // The notification area answers NIM_MODIFY (changing nothing) only for an
  // icon it holds: this asks the shell, not the program.
  bool TrayHasIcon() const {
    HWND tray = Tray();
    if (!tray) return false;
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = tray;
    nid.uID = 0;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
  }
  // The hand-over a later start sends ("Pathwick.exe /settings", "/exit").
  bool HandOver(app::Action action) const {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(Form(), app::HandOverMessage(), static_cast<WPARAM>(action), 0, SMTO_ABORTIFHUNG, 5000,
                               &answer) &&
           answer == static_cast<DWORD_PTR>(app::kHandOverAnswer);
  }
  void ShowSettings() {
    ASSERT_TRUE(HandOver(app::Action::Settings));
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(Form()) != FALSE; }, 10000)) << "the settings window shows";
  }
  HWND ClickIcon() {
    SetCursorPos(300, 200);
    PostMessageW(Tray(), WM_USER + 1, 0, WM_LBUTTONUP);
    WaitFor([&] { return Menu() != nullptr; }, 8000);
    return Menu();
  }
  void Key(UINT vk) {
    HWND menu = Menu();
    PostMessageW(menu, WM_KEYDOWN, vk, 1);
    PostMessageW(menu, WM_KEYUP, vk, 0xC0000001);
    WaitHandled(menu);
  }
  // What the system does at the end of a session: every top-level window of
  // the process is asked whether it may end, then told whether it does.
  // Returns whether every window agreed.
  bool EndSession(BOOL ending) const {
    const std::vector<HWND> windows = app_->Windows();
    bool agreed = true;
    for (HWND h : windows) {
      DWORD_PTR answer = 0;
      if (!SendMessageTimeoutW(h, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer) || !answer)
        agreed = false;
    }
    for (HWND h : windows) {
      DWORD_PTR answer = 0;
      SendMessageTimeoutW(h, WM_ENDSESSION, ending, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer);
    }
    return agreed;
  }

  std::unique_ptr<ChildProcess> app_;
};

// The close box (as the title bar's button sends it), twice: the program is
// back in the tray with no window of its own on screen, nor a task bar button.
TEST_F(Lifecycle, TheCloseBoxLeavesNoWindowOfTheProgramVisible) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ShowSettings();
    PostMessageW(Form(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(WaitFor([&] { return VisibleWindows().empty(); }, 5000)) << Listed(VisibleWindows());
    // Time for a window to come back, if one did: none must.
    PumpMessages(300);
    EXPECT_TRUE(VisibleWindows().empty()) << "none comes back: " << Listed(VisibleWindows());
    EXPECT_TRUE(app_->Running());
    EXPECT_TRUE(TrayHasIcon());
  }
}

// Another program refused the log-off: the session goes on, and so does the
// program, with its menu.
TEST_F(Lifecycle, ACancelledEndOfTheSessionKeepsTheProgramRunning) {
  EXPECT_TRUE(EndSession(FALSE)) << "the program agrees to the end";
  ASSERT_NE(ClickIcon(), nullptr) << "the menu still opens";
  EXPECT_TRUE(app_->Running());
  Key(VK_ESCAPE);
  ASSERT_TRUE(WaitFor([&] { return Menu() == nullptr; }, 5000));
  EXPECT_TRUE(TrayHasIcon());
  // Also with the settings window on screen.
  ShowSettings();
  EXPECT_TRUE(EndSession(FALSE));
  ASSERT_NE(ClickIcon(), nullptr);
  Key(VK_ESCAPE);
  EXPECT_TRUE(app_->Running());
}

// The session ends: the options are saved and the program ends, also while
// its tray menu is open, and also with the settings window shown.
TEST_F(Lifecycle, TheEndOfTheSessionSavesAndEndsTheProgramEvenWithTheMenuOpen) {
  struct Case {
    const char* name;
    bool settings, menu;
  } cases[] = {{"in the tray", false, false}, {"menu open", false, true}, {"settings shown, menu open", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!app_) {
      app_ = std::make_unique<ChildProcess>(PathwickExe());
      ASSERT_TRUE(WaitFor([&] { return Tray() != nullptr && TrayHasIcon(); }, 15000));
    }
    Reset();
    ASSERT_FALSE(optionstest::KeyExists(optionstest::kPathwick));
    if (c.settings) ShowSettings();
    if (c.menu) ASSERT_NE(ClickIcon(), nullptr);
    EXPECT_TRUE(EndSession(TRUE));
    ASSERT_TRUE(app_->WaitExit(10000)) << "the program ends";
    EXPECT_EQ(app_->ExitCode(), 0u);
    const optionstest::Stored stored = optionstest::GetStored(L"ShowIcons");
    EXPECT_TRUE(stored.exists) << "the options were saved";
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored.text, L"1");
    EXPECT_TRUE(optionstest::GetStored(L"SortLikeExplorer").exists) << "every value, to the last";
    app_.reset();
  }
}

// Exit, from the tray menu and from a later start's /exit, fresh and with the
// settings window shown: the program ends by itself.
TEST_F(Lifecycle, ExitEndsTheProgramFreshAndWithTheSettingsWindowShown) {
  struct Case {
    const char* name;
    bool settings, from_menu;
  } cases[] = {{"menu, fresh", false, true},
               {"menu, settings shown", true, true},
               {"/exit, fresh", false, false},
               {"/exit, settings shown", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!app_) {
      app_ = std::make_unique<ChildProcess>(PathwickExe());
      ASSERT_TRUE(WaitFor([&] { return Tray() != nullptr && TrayHasIcon(); }, 15000));
    }
    if (c.settings) ShowSettings();
    if (c.from_menu) {
      ASSERT_NE(ClickIcon(), nullptr);
      Key(VK_UP);  // with nothing selected, the last item: Exit
      Key(VK_RETURN);
    } else {
      ASSERT_TRUE(HandOver(app::Action::Exit));
    }
    ASSERT_TRUE(app_->WaitExit(10000)) << "Exit ends the program";
    EXPECT_EQ(app_->ExitCode(), 0u);
    EXPECT_TRUE(optionstest::GetStored(L"ShowIcons").exists) << "and saves the options";
    app_.reset();
  }
}

}  // namespace
