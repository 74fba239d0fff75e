// One Pathwick per session, and the switches that act on it: the real
// Pathwick.exe under Wine, started more than once as a user would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/SingleInstance.h"
#include "settings/options_support.h"
#include "support/helpers.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

TEST(CommandLineTest, SwitchesAndRefusals) {
  struct Case {
    std::vector<std::wstring> args;
    app::Action action;
    bool refused;
  } cases[] = {
      {{}, app::Action::Start, false},
      {{L"/menu"}, app::Action::Menu, false},
      {{L"-menu"}, app::Action::Menu, false},
      {{L"/SETTINGS"}, app::Action::Settings, false},
      {{L"-Settings"}, app::Action::Settings, false},
      {{L"/exit"}, app::Action::Exit, false},
      {{L"-EXIT"}, app::Action::Exit, false},
      {{L"/quit"}, app::Action::Start, true},
      {{L"menu"}, app::Action::Start, true},
      {{L"/"}, app::Action::Start, true},
      {{L"-"}, app::Action::Start, true},
      {{L""}, app::Action::Start, true},
      {{L"--menu"}, app::Action::Start, true},
      {{L"/menu "}, app::Action::Start, true},
      {{L"/menu", L"/exit"}, app::Action::Start, true},
      {{L"/menu", L"/menu"}, app::Action::Start, true},
  };
  for (const auto& c : cases) {
    std::wstring all;
    for (const auto& a : c.args) all += L"[" + a + L"]";
    SCOPED_TRACE(ui::ToUtf8(all));
    app::CommandLine parsed = app::ParseArguments(c.args);
    EXPECT_EQ(parsed.error.empty(), !c.refused) << ui::ToUtf8(parsed.error);
    if (!c.refused) {
      EXPECT_EQ(parsed.action, c.action);
      continue;
    }
    // A refusal names what it refused and lists what would do.
    std::wstring quoted;
    for (const auto& a : c.args) quoted += (quoted.empty() ? L"" : L" ") + a;
    EXPECT_NE(parsed.error.find(L"\"" + quoted + L"\""), std::wstring::npos) << ui::ToUtf8(parsed.error);
    for (const wchar_t* known : {L"/menu\t", L"/settings\t", L"/exit\t"})
      EXPECT_NE(parsed.error.find(known), std::wstring::npos) << ui::ToUtf8(known);
  }
}

BOOL CALLBACK CollectText(HWND child, LPARAM lp) {
  *reinterpret_cast<std::wstring*>(lp) += WindowText(child) + L"\n";
  return TRUE;
}
std::wstring BoxText(HWND box) {
  std::wstring text;
  EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
  return text;
}

// Every tray window of every process on the desktop: one per running Pathwick.
BOOL CALLBACK CountTrayWindow(HWND hwnd, LPARAM lp) {
  if (ClassName(hwnd) == L"PathwickTrayIcon") ++*reinterpret_cast<int*>(lp);
  return TRUE;
}
int TrayWindows() {
  int n = 0;
  EnumWindows(CountTrayWindow, reinterpret_cast<LPARAM>(&n));
  return n;
}

// The real program with the options store absent around it.
class SingleInstanceTest : public optionstest::StoreTest {
 protected:
  void TearDown() override {
    first_.reset();
    StoreTest::TearDown();
  }

  // The first instance, started plainly and settled in the tray.
  void StartFirst() {
    first_ = std::make_unique<ChildProcess>(PathwickExe());
    ASSERT_TRUE(first_->Running());
    ASSERT_TRUE(WaitFor([&] { return Tray() != nullptr && Form() != nullptr; }, 15000)) << "no tray window";
    ASSERT_TRUE(WaitHandled(Tray())) << "start-up has run to the message loop";
    ASSERT_FALSE(IsWindowVisible(Form()));
  }
  // A later start with the given arguments, which must end within 3 s with 0.
  void StartLater(const std::wstring& args) {
    ChildProcess later(PathwickExe(), args);
    ASSERT_TRUE(later.WaitExit(3000)) << "the later start ends";
    EXPECT_EQ(later.ExitCode(), 0u);
  }

  HWND Tray() const { return first_->FindWindowOfClass(L"PathwickTrayIcon"); }
  HWND Form() const { return first_->FindWindowOfClass(L"PathwickForm"); }
  HWND Menu() const { return first_->FindWindowOfClass(L"#32768", true); }
  void MenuKey(UINT vk) {
    HWND menu = Menu();
    PostMessageW(menu, WM_KEYDOWN, vk, 1);
    PostMessageW(menu, WM_KEYUP, vk, 0xC0000001);
    WaitHandled(menu);
  }

  std::unique_ptr<ChildProcess> first_;
};

TEST_F(SingleInstanceTest, ASecondStartShowsTheFirstsSettingsWindowAndEnds) {
  StartFirst();
  const ScreenPixels under(ScreenRect(Form()));  // where the hidden window will show
  EXPECT_EQ(TrayWindows(), 1);
  StartLater(L"");
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(Form()) != FALSE; }, 5000)) << "the first shows its window";
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == Form(); }, 3000)) << "in front";
  EXPECT_EQ(TrayWindows(), 1) << "one tray icon";
  // The window on screen, not what lay under it.
  EXPECT_TRUE(WaitFor([&] { return ShowsDialogWindow(ScreenRect(Form())); }, 5000)) << Described(ScreenRect(Form()));
  {
    const ScreenPixels shown(ScreenRect(Form()));
    EXPECT_GT(shown.CountDiffering(under), shown.Width() * shown.Height() / 4)
        << "the desktop's pixels, not the window's";
  }
  EXPECT_FALSE(SaveScreenshot(L"second-start-settings").empty());

  // Behind another window, shown already: the next start brings it forward.
  ChildProcess other(L"C:\\windows\\system32\\notepad.exe");
  ASSERT_TRUE(WaitFor([&] { return other.FindWindowOfClass(L"Notepad", true) != nullptr; }, 10000));
  HWND pad = other.FindWindowOfClass(L"Notepad", true);
  SetForegroundWindow(pad);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == pad; }, 3000));
  StartLater(L"");
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == Form(); }, 3000));
  EXPECT_TRUE(first_->Running());
}

TEST_F(SingleInstanceTest, SwitchesActOnTheRunningInstance) {
  StartFirst();
  // /menu pops the tray menu where the cursor is, as a click on the icon does.
  SetCursorPos(300, 200);
  StartLater(L"/menu");
  ASSERT_TRUE(WaitFor([&] { return Menu() != nullptr; }, 5000)) << "the first's tray menu";
  RECT r{};
  GetWindowRect(Menu(), &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 200);
  StartLater(L"-MENU");  // the menu is there already: nothing more happens
  // Time for something to happen, if it did: it must not.
  PumpMessages(300);
  EXPECT_TRUE(Menu() != nullptr);
  EXPECT_FALSE(IsWindowVisible(Form()));

  // /settings closes the open menu and shows the window.
  StartLater(L"/Settings");
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(Form()) != FALSE; }, 5000));
  EXPECT_EQ(Menu(), nullptr);
  SendMessageW(Form(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(Form()); }, 5000));
  StartLater(L"-settings");
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(Form()) != FALSE; }, 5000));

  // An unknown switch is refused without a word to the running one.
  SendMessageW(Form(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(Form()); }, 5000));
  {
    ChildProcess refused(PathwickExe(), L"/bogus");
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = refused.FindWindowOfClass(L"#32770", true)) != nullptr; }, 10000));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(refused.WaitExit(5000));
    EXPECT_EQ(refused.ExitCode(), static_cast<DWORD>(app::kExitRefused));
  }
  // Time for the running one to react, if it did: it must not.
  PumpMessages(300);
  EXPECT_FALSE(IsWindowVisible(Form()));
  EXPECT_EQ(Menu(), nullptr);

  // /exit ends it as its Exit item does: the options are saved.
  ASSERT_FALSE(optionstest::KeyExists(optionstest::kPathwick));
  StartLater(L"/exit");
  ASSERT_TRUE(first_->WaitExit(10000)) << "the first ends";
  EXPECT_EQ(first_->ExitCode(), 0u);
  for (const wchar_t* name : optionstest::kBoolNames)
    EXPECT_EQ(optionstest::GetStored(name).type, static_cast<DWORD>(REG_SZ)) << ui::ToUtf8(name);
  EXPECT_EQ(TrayWindows(), 0);
}

// /exit while the tray menu is open: the menu closes and the program ends.
TEST_F(SingleInstanceTest, ExitWhileTheTrayMenuIsOpen) {
  StartFirst();
  StartLater(L"/menu");
  ASSERT_TRUE(WaitFor([&] { return Menu() != nullptr; }, 5000));
  StartLater(L"/exit");
  ASSERT_TRUE(first_->WaitExit(10000));
  EXPECT_EQ(first_->ExitCode(), 0u);
  EXPECT_TRUE(optionstest::GetStored(L"ShowIcons").exists) << "saved";
}

TEST_F(SingleInstanceTest, WithNoneRunningSwitchesStartOne) {
  ASSERT_EQ(TrayWindows(), 0);
  // /exit: nothing to end, nothing started, nothing written.
  {
    ChildProcess exit(PathwickExe(), L"/exit");
    ASSERT_TRUE(exit.WaitExit(3000));
    EXPECT_EQ(exit.ExitCode(), 0u);
  }
  EXPECT_EQ(TrayWindows(), 0);
  EXPECT_FALSE(optionstest::KeyExists(optionstest::kPathwick));

  // /settings: a full start with the window shown.
  first_ = std::make_unique<ChildProcess>(PathwickExe(), L"/settings");
  ASSERT_TRUE(WaitFor([&] { return Tray() != nullptr && Form() != nullptr; }, 15000));
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(Form()) != FALSE; }, 5000));
  EXPECT_EQ(TrayWindows(), 1);
  // Its close box hides it into the tray, as always.
  SendMessageW(Form(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(Form()); }, 5000));
  EXPECT_TRUE(first_->Running());
  StartLater(L"/exit");
  ASSERT_TRUE(first_->WaitExit(10000));

  // /menu: a full start with the tray menu popped at the cursor.
  SetCursorPos(250, 150);
  first_ = std::make_unique<ChildProcess>(PathwickExe(), L"/menu");
  ASSERT_TRUE(WaitFor([&] { return Menu() != nullptr; }, 15000));
  RECT r{};
  GetWindowRect(Menu(), &r);
  EXPECT_EQ(r.left, 250);
  EXPECT_EQ(r.top, 150);
  EXPECT_FALSE(IsWindowVisible(Form()));
  MenuKey(VK_ESCAPE);
  ASSERT_TRUE(WaitFor([&] { return Menu() == nullptr; }, 5000));
  EXPECT_TRUE(first_->Running());
  EXPECT_EQ(TrayWindows(), 1);
}

// A running instance that does not answer (its user-interface thread is
// held here) keeps its place: a later start says so and ends, and no second
// tray icon appears. Once it answers again, the next start hands over.
TEST_F(SingleInstanceTest, AnInstanceThatDoesNotAnswerKeepsItsPlace) {
  StartFirst();
  DWORD thread_id = GetWindowThreadProcessId(Form(), nullptr);
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread_id);
  ASSERT_NE(thread, nullptr);
  ASSERT_NE(SuspendThread(thread), static_cast<DWORD>(-1));
  ChildProcess later(PathwickExe());
  HWND box = nullptr;
  bool boxed = WaitFor([&] { return (box = later.FindWindowOfClass(L"#32770", true)) != nullptr; }, 15000);
  int trays = TrayWindows();
  ResumeThread(thread);
  CloseHandle(thread);
  ASSERT_TRUE(boxed) << "the later start tells why it ends";
  EXPECT_NE(BoxText(box).find(L"does not answer"), std::wstring::npos) << ui::ToUtf8(BoxText(box));
  EXPECT_EQ(trays, 1) << "no second instance";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(later.WaitExit(5000));
  EXPECT_EQ(later.ExitCode(), static_cast<DWORD>(app::kExitNoAnswer));
  StartLater(L"/settings");
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(Form()) != FALSE; }, 5000));
}

TEST_F(SingleInstanceTest, UnknownSwitchesAreRefusedWithTheKnownOnes) {
  const wchar_t* cases[] = {L"/bogus", L"settings", L"/menu /exit"};
  for (const wchar_t* args : cases) {
    SCOPED_TRACE(ui::ToUtf8(args));
    ChildProcess refused(PathwickExe(), args);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = refused.FindWindowOfClass(L"#32770", true)) != nullptr; }, 10000));
    std::wstring text = BoxText(box);
    EXPECT_NE(text.find(args), std::wstring::npos) << ui::ToUtf8(text);
    for (const wchar_t* known : {L"/menu", L"/settings", L"/exit"})
      EXPECT_NE(text.find(known), std::wstring::npos) << ui::ToUtf8(text);
    EXPECT_EQ(refused.FindWindowOfClass(L"PathwickTrayIcon"), nullptr);
    EXPECT_EQ(refused.FindWindowOfClass(L"PathwickForm"), nullptr);
    if (args == cases[0]) {
      EXPECT_TRUE(WaitPainted(box)) << "the box is drawn";
      EXPECT_FALSE(SaveScreenshot(L"unknown-switch").empty());
    }
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(refused.WaitExit(5000));
    EXPECT_EQ(refused.ExitCode(), static_cast<DWORD>(app::kExitRefused));
  }
  EXPECT_EQ(TrayWindows(), 0);
  EXPECT_FALSE(optionstest::KeyExists(optionstest::kPathwick));
}

}  // namespace
