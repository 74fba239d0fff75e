// The real Pathwick.exe under Wine, driven from outside as a user would:
// the tray callback message stands for a click on the icon, key presses go
// into the open menu.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <regex>
#include <string>
#include <vector>

#include "settings/options_support.h"
#include "support/helpers.h"
#include "ui/Application.h"
#include "ui/ErrorLog.h"
#include "ui/Errors.h"
#include "ui/Strings.h"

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
    WaitHandled(menu);
  }

  std::unique_ptr<ChildProcess> app_;
};

TEST_F(ProgramTest, StartsWithOnlyItsTrayWindow) {
  ASSERT_TRUE(WaitFor([&] { return Form() != nullptr && AppWindow() != nullptr; }, 5000));
  ASSERT_TRUE(WaitHandled(Tray())) << "start-up has run to the message loop";
  // Time for a window to show after that, if one did: none must.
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
      // Its items drawn: text of the menu's text colour on the menu colour,
      // in rows of several items (not a blank or uniform rectangle).
      const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), back = GetSysColor(COLOR_MENU);
      EXPECT_TRUE(WaitFor([&] { return MenuTextRows(menu, text, back) >= 30; }, 5000))
          << "text rows: " << MenuTextRows(menu, text, back);
      EXPECT_GE(ScreenPixels(ScreenRect(menu)).Colours(), 3u) << "not a uniform rectangle";
      EXPECT_FALSE(SaveScreenshot(L"tray-menu").empty());
    }
    Key(VK_ESCAPE);
    // Closed, and the menu's loop over: the next click opens a new one.
    const DWORD thread = GetWindowThreadProcessId(Tray(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return Menu() == nullptr && !InMenuLoop(thread); }, 5000));
  }
  EXPECT_TRUE(app_->Running());
}

TEST_F(ProgramTest, SettingsThenCloseBoxThenExit) {
  // With nothing selected the first VK_UP selects the last item, "Exit".
  const ScreenPixels under(ScreenRect(Form()));  // where the hidden window will show
  ASSERT_NE(ClickIcon(WM_LBUTTONUP, 500, 300), nullptr);
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(Form()) != FALSE; }, 8000)) << "Settings shows the window";
  EXPECT_TRUE(IsWindowVisible(AppWindow())) << "a task bar button while the window is shown";
  // The window is on the screen, not what lay under it.
  EXPECT_TRUE(WaitFor([&] { return ShowsDialogWindow(ScreenRect(Form())); }, 5000)) << Described(ScreenRect(Form()));
  {
    const ScreenPixels shown(ScreenRect(Form()));
    EXPECT_GT(shown.CountDiffering(under), shown.Width() * shown.Height() / 4)
        << "the desktop's pixels, not the window's";
  }
  EXPECT_FALSE(SaveScreenshot(L"settings-window").empty());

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
std::wstring BoxText(HWND box) {
  std::wstring text;
  EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
  return text;
}
std::string Narrow(const std::wstring& s) { return ui::ToUtf8(s); }

std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(file, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
  CloseHandle(file);
  return bytes;
}

// The real program started by the test itself, with the options store put
// back to "absent" around it and its log beside the executable removed.
class StartedProgram : public optionstest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    DeleteFileW(LogPath().c_str());
  }
  void TearDown() override {
    app_.reset();
    DeleteFileW(LogPath().c_str());
    StoreTest::TearDown();
  }
  static std::wstring LogPath() { return ui::FolderOf(PathwickExe()) + L"\\Pathwick.log"; }

  void Start() {
    app_ = std::make_unique<ChildProcess>(PathwickExe());
    ASSERT_TRUE(app_->Running());
  }
  HWND Tray() const { return app_->FindWindowOfClass(L"PathwickTrayIcon"); }
  HWND Form() const { return app_->FindWindowOfClass(L"PathwickForm"); }
  HWND Box() const { return app_->FindWindowOfClass(L"#32770", true); }
  int OpenMenus() const {
    int n = 0;
    for (HWND h : app_->Windows(true)) n += ClassName(h) == L"#32768";
    return n;
  }
  HWND Menu() const { return app_->FindWindowOfClass(L"#32768", true); }
  HWND ClickIcon() {
    SetCursorPos(300, 120);
    PostMessageW(Tray(), WM_USER + 1, 0, WM_LBUTTONUP);
    WaitFor([&] { return Menu() != nullptr; }, 8000);
    return Menu();
  }
  // A key press into the innermost open menu.
  void Key(UINT vk) {
    std::vector<HWND> menus;
    for (HWND h : app_->Windows(true))
      if (ClassName(h) == L"#32768") menus.push_back(h);
    HWND menu = menus.empty() ? nullptr : menus.front();
    PostMessageW(menu, WM_KEYDOWN, vk, 1);
    PostMessageW(menu, WM_KEYUP, vk, 0xC0000001);
    WaitHandled(menu);
  }
  // Exit from the tray menu: with nothing selected, VK_UP selects the last item.
  void ChooseExit() {
    ASSERT_NE(ClickIcon(), nullptr);
    Key(VK_UP);
    Key(VK_RETURN);
  }
  // The height of the tray menu as it opens, closed again.
  int TrayMenuHeight() {
    HWND menu = ClickIcon();
    if (!menu) return 0;
    RECT r{};
    GetWindowRect(menu, &r);
    Key(VK_ESCAPE);
    WaitFor([&] { return Menu() == nullptr; }, 5000);
    return r.bottom - r.top;
  }

  std::unique_ptr<ChildProcess> app_;
};

using ProgramStartFailure = StartedProgram;

// Every option stored as REG_DWORD (as a registry tweak or an older tool
// writes them): one message, and the program starts in full all the same.
TEST_F(ProgramStartFailure, AllOptionsOfTheWrongTypeGiveOneMessageAndAFullStart) {
  const wchar_t* names[] = {L"ShowIcons", L"ShowFiles", L"ShowHiddenFiles", L"ShowFloppyDrives",
                            L"ShowOtherObjectsThanDrives", L"ShowRecycleBin", L"ShowNetworkNeighborhood",
                            L"ShowControlPanel", L"ShowPrinters", L"ShowRemainingObjects", L"FontName", L"ViewStyle"};
  const DWORD one = 1;
  for (const wchar_t* name : names) optionstest::PutRaw(name, REG_DWORD, &one, sizeof one);
  Start();
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = Box()) != nullptr; }, 15000)) << "an error box";
  std::wstring text = BoxText(box);
  EXPECT_NE(text.find(L"Invalid data type for 'ShowIcons'"), std::wstring::npos) << Narrow(text);
  EXPECT_TRUE(WaitPainted(box));
  EXPECT_FALSE(SaveScreenshot(L"startup-error").empty());
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return Box() == nullptr; }, 5000));
  // Time for a second box to come, if there were one: there must not be.
  PumpMessages(1000);
  EXPECT_EQ(Box(), nullptr) << "one message for all twelve";
  EXPECT_TRUE(app_->Running());
  ASSERT_NE(Form(), nullptr);
  EXPECT_FALSE(IsWindowVisible(Form())) << "started in the tray, as always";
  EXPECT_NE(ReadBytes(LogPath()).find(" Invalid data type for 'ShowIcons'"), std::string::npos) << "logged";

  // The whole tray menu, and "Links" (third item from the end) opens its submenu.
  const int height = TrayMenuHeight();
  ASSERT_NE(ClickIcon(), nullptr);
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_RIGHT);
  EXPECT_TRUE(WaitFor([&] { return OpenMenus() == 2; }, 3000)) << "Links has its submenu";
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  ASSERT_TRUE(WaitFor([&] { return Menu() == nullptr; }, 5000));

  // Exit writes every value back as text.
  ChooseExit();
  ASSERT_TRUE(app_->WaitExit(15000));
  for (const wchar_t* name : names)
    EXPECT_EQ(optionstest::GetStored(name).type, static_cast<DWORD>(REG_SZ)) << Narrow(name);

  // A start with the values put right shows no message and the same menu.
  Start();
  ASSERT_TRUE(WaitFor([&] { return Tray() != nullptr && Form() != nullptr; }, 15000));
  // Time for a box to come after the tray icon, if there were one.
  PumpMessages(1000);
  EXPECT_EQ(Box(), nullptr);
  EXPECT_EQ(TrayMenuHeight(), height) << "the first run's menu was the full one";
  ChooseExit();
  EXPECT_TRUE(app_->WaitExit(15000));
}

// A settings key that takes no subkey: HKCU\Software\Varkel made volatile, so
// the lasting "Pathwick" below it cannot be created.
class UnsavableSettings : public StartedProgram {
 protected:
  void SetUp() override {
    StartedProgram::SetUp();
    DropVarkel();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, optionstest::kVarkel, 0, nullptr, REG_OPTION_VOLATILE, KEY_READ,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void TearDown() override {
    app_.reset();
    DropVarkel();  // the next tests get a lasting key again
    StartedProgram::TearDown();
  }
  static void DropVarkel() {
    RegDeleteTreeW(HKEY_CURRENT_USER, optionstest::kVarkel);
    RegDeleteKeyW(HKEY_CURRENT_USER, optionstest::kVarkel);
  }
};

TEST_F(UnsavableSettings, ExitShowsTheFailureOnceAndLogsItAsDoesTheEndOfTheSession) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return Tray() != nullptr && Form() != nullptr; }, 15000));
  ASSERT_TRUE(WaitHandled(Tray())) << "start-up has reached the message loop";
  ASSERT_EQ(Box(), nullptr) << "loading from the key works";
  ChooseExit();
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = Box()) != nullptr; }, 10000)) << "Exit tells the user";
  std::wstring text = BoxText(box);
  EXPECT_NE(text.find(L"Failed to create key Pathwick"), std::wstring::npos) << Narrow(text);
  // Time for the program to end behind the box, if it did: it must not.
  PumpMessages(500);
  EXPECT_TRUE(app_->Running()) << "the box comes before the program ends";
  EXPECT_EQ(Box(), box);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(app_->WaitExit(10000)) << "and the exit goes on";
  EXPECT_EQ(app_->ExitCode(), 0u);
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Failed to create key Pathwick\r\n)");
  std::string log = ReadBytes(LogPath());
  EXPECT_TRUE(std::regex_match(log, line)) << log;

  // The end of the session: no box, one more line.
  Start();
  ASSERT_TRUE(WaitFor([&] { return Tray() != nullptr && Form() != nullptr; }, 15000));
  ASSERT_TRUE(WaitHandled(Tray()));
  SendMessageW(Form(), WM_ENDSESSION, TRUE, 0);
  EXPECT_TRUE(app_->WaitExit(10000));
  std::string more = ReadBytes(LogPath());
  ASSERT_EQ(more.compare(0, log.size(), log), 0);
  EXPECT_TRUE(std::regex_match(more.substr(log.size()), line)) << more;
  EXPECT_FALSE(optionstest::KeyExists(optionstest::kPathwick));
}

// Exit from the settings window on screen: while the box is up, the icon is
// gone from the tray and the box is the program's only visible window; it
// says what failed, that the options were not saved, and where the log is.
TEST_F(UnsavableSettings, TheExitBoxSaysTheOptionsWereNotSavedAndWhereTheLogIs) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return Tray() != nullptr && Form() != nullptr; }, 15000));
  ASSERT_TRUE(WaitHandled(Tray()));
  ASSERT_NE(ClickIcon(), nullptr);
  Key(VK_UP);  // Exit
  Key(VK_UP);  // Settings
  Key(VK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(Form()) != FALSE; }, 8000)) << "the settings window";
  ChooseExit();
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = Box()) != nullptr; }, 10000)) << "Exit tells the user";
  const std::wstring text = BoxText(box);
  EXPECT_NE(
      text.find(L"Failed to create key Pathwick\n\nThe options were not saved. Details are in " + LogPath() + L"."),
      std::wstring::npos)
      << Narrow(text);
  for (HWND h : app_->Windows(true)) EXPECT_EQ(h, box) << "visible: " << Narrow(ClassName(h));
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = Tray();
  nid.uID = 0;
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &nid)) << "the icon left the tray before the box";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(app_->WaitExit(10000));
  EXPECT_EQ(app_->ExitCode(), 0u);
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Failed to create key Pathwick\r\n)");
  std::string log = ReadBytes(LogPath());
  EXPECT_TRUE(std::regex_match(log, line)) << "the log keeps the failure alone: " << log;
}

// A start while the program before it is ending (here held by its box
// about the options it could not save): the ending program has given up its
// place, so the new start becomes the instance and runs its switch itself,
// rather than handing it to a program that is going.
TEST_F(UnsavableSettings, AStartWhileTheExitBoxIsUpIsTheNewInstance) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return Tray() != nullptr && Form() != nullptr; }, 15000));
  ASSERT_TRUE(WaitHandled(Tray()));
  ChooseExit();
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = Box()) != nullptr; }, 10000)) << "Exit tells the user";
  ChildProcess second(PathwickExe(), L"/settings");  // waits for it to be input-idle
  ASSERT_TRUE(second.Running()) << "the second start did not hand its switch to the ending program";
  HWND form = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (form = second.FindWindowOfClass(L"PathwickForm", true)) != nullptr; }, 10000))
      << "it shows its own settings window";
  ASSERT_TRUE(WaitHandled(form)) << "and answers";
  EXPECT_TRUE(app_->Running()) << "the first is still at its box";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(app_->WaitExit(10000));
  EXPECT_TRUE(second.Running()) << "the second start stays";
}

// The places the program names for its log, and a reported error reaching
// the first of them.
TEST(ProgramErrorLogPlaces, BesideTheExecutableElseInTheUsersLocalApplicationData) {
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  wchar_t local[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)));
  SetUpErrorLog();
  const std::wstring beside = ui::FolderOf(exe) + L"\\Pathwick.log";
  EXPECT_EQ(ProgramErrorLog().Places(),
            (std::vector<std::wstring>{beside, std::wstring(local) + L"\\Pathwick\\Pathwick.log"}));
  EXPECT_EQ(ProgramErrorLog().Path(), beside) << "the test folder is writable";
  DeleteFileW(beside.c_str());
  {
    ErrorCapture errors;
    ui::Application().HandleException(ui::Error(L"Failed to create key Pathwick"));
  }
  EXPECT_NE(ReadBytes(beside).find(" Failed to create key Pathwick\r\n"), std::string::npos);
  DeleteFileW(beside.c_str());
  ui::Application().OnReport = nullptr;
  ProgramErrorLog() = ui::TErrorLog();
}

}  // namespace
