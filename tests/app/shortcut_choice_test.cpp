// End to end in Pathwick.exe: a shortcut that points to itself, two that
// point at each other, and broken ones, chosen in a folder submenu and in the
// Links submenu. Before, a loop overflowed the stack inside the shell: every
// window and the tray icon went, and the process stayed. Now the program
// shows one box with the reason, and goes on answering.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "shell/ShellRoutines.h"
#include "shell/unix_files.h"
#include "support/helpers.h"
#include "ui/Com.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

std::wstring DesktopDir() {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

std::wstring LinksDir() {
  std::wstring exe = PathwickExe();
  return exe.substr(0, exe.find_last_of(L'\\')) + L"\\Links";
}

void Key(HWND popup, UINT vk) {
  PostMessageW(popup, WM_KEYDOWN, vk, 1);
  PostMessageW(popup, WM_KEYUP, vk, 0xC0000001);
  WaitHandled(popup);
}

// Where the shortcuts are chosen.
enum class Place { FolderSubmenu, LinksSubmenu };

// The one shortcut a case puts into the folder its submenu shows, which is
// chosen there.
struct Case {
  const char* what;
  Place place;
  // Makes the case's files: the chosen shortcut in dir, anything else it
  // leads to in other (the other of the two folders); false when it could
  // not.
  bool (*make)(const std::wstring& dir, const std::wstring& other);
  std::wstring message;
};

bool MakeSelf(const std::wstring& dir, const std::wstring&) {
  return WriteShortcut(dir + L"\\Self.lnk", dir + L"\\Self.lnk");
}
// Two steps: Ping -> Pong -> Ping.
bool MakeLoop(const std::wstring& dir, const std::wstring& other) {
  return WriteShortcut(other + L"\\Pong.lnk", dir + L"\\Ping.lnk") &&
         WriteShortcut(dir + L"\\Ping.lnk", other + L"\\Pong.lnk");
}
bool MakeDrive(const std::wstring& dir, const std::wstring&) {
  return WriteShortcut(dir + L"\\Drive.lnk", L"Q:\\nothing\\x.exe");
}
bool MakeFifo(const std::wstring& dir, const std::wstring&) { return unixfiles::MakeFifo(dir + L"\\fifo.lnk"); }

// The fixture folder on the desktop (the desktop's last child is the first
// root item), the Links folder, both emptied again at the end.
class ShortcutChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  // No program, an empty fixture folder and an empty Links folder.
  void Clean() {
    app_.reset();
    // The folders' emptying cannot remove a named pipe.
    unixfiles::RemoveUnixEntry(links_ + L"\\fifo.lnk");
    unixfiles::RemoveUnixEntry(fixture_ + L"\\fifo.lnk");
    EmptyFolder(DesktopDir());
    ASSERT_TRUE(CreateDirectoryW(fixture_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    CreateDirectoryW(links_.c_str(), nullptr);
    EmptyFolder(links_);
  }
  void ChooseAndCheck(const Case& c);

  void StartProgram() {
    app_ = std::make_unique<ChildProcess>(PathwickExe());
    ASSERT_TRUE(WaitFor([&] { return (tray_ = app_->FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000));
    ASSERT_TRUE(WaitHandled(tray_)) << "start-up has run to the message loop";
    ui_thread_ = GetWindowThreadProcessId(tray_, nullptr);
  }
  HWND OpenTrayMenu() {
    SetCursorPos(60, 60);
    PostMessageW(tray_, WM_USER + 1, 0, WM_LBUTTONUP);
    if (!WaitFor([&] { return OpenPopupMenus(ui_thread_).size() == 1; }, 5000)) return nullptr;
    HWND root = OpenPopupMenus(ui_thread_).front();
    return WaitPainted(root) ? root : nullptr;
  }
  HWND OpenSubmenu(HWND root) {
    Key(root, VK_RIGHT);
    if (!WaitFor([&] { return OpenPopupMenus(ui_thread_).size() == 2; }, 5000)) return nullptr;
    for (HWND p : OpenPopupMenus(ui_thread_))
      if (p != root) return p;
    return nullptr;
  }
  std::vector<HWND> Boxes() const {
    std::vector<HWND> boxes;
    for (HWND w : app_->Windows(true))
      if (ClassName(w) == L"#32770") boxes.push_back(w);
    return boxes;
  }

  const std::wstring fixture_ = DesktopDir() + L"\\zz pw shortcut fixture";
  const std::wstring links_ = LinksDir();
  std::unique_ptr<ChildProcess> app_;
  HWND tray_ = nullptr;
  DWORD ui_thread_ = 0;
};

}  // namespace

void ShortcutChoiceTest::ChooseAndCheck(const Case& c) {
  const bool in_links = c.place == Place::LinksSubmenu;
  ASSERT_TRUE(c.make(in_links ? links_ : fixture_, in_links ? fixture_ : links_));
  StartProgram();
  HWND root = OpenTrayMenu();
  ASSERT_NE(root, nullptr) << "the tray menu pops up";
  if (c.place == Place::FolderSubmenu) {
    Key(root, VK_DOWN);  // the fixture folder, at the top
  } else {
    Key(root, VK_UP);  // with nothing selected, the last item
    Key(root, VK_UP);
    Key(root, VK_UP);  // "Links"
  }
  HWND sub = OpenSubmenu(root);
  ASSERT_NE(sub, nullptr) << "the submenu opens";
  Key(sub, VK_DOWN);  // its one shortcut
  Key(sub, VK_RETURN);

  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }, 10000)) << "an error box";
  // Time for a second box to come, if there were one.
  PumpMessages(500);
  ASSERT_EQ(Boxes().size(), 1u) << "one box";
  box = Boxes().front();
  EXPECT_TRUE(WaitPainted(box)) << "the box is drawn";
  EXPECT_FALSE(SaveScreenshot(L"shortcut_choice_" + ui::FromUtf8(c.what)).empty());
  EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)), c.message);  // a message box's text
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return Boxes().empty(); }, 5000));
  // Time for another box to follow, if it did: it must not.
  PumpMessages(500);
  EXPECT_TRUE(Boxes().empty()) << "no second box";

  // The program still answers: its tray window, and a later start's
  // hand-over, which shows the settings window.
  ASSERT_TRUE(app_->Running());
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutW(tray_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
  HWND form = app_->FindWindowOfClass(L"PathwickForm");
  ASSERT_NE(form, nullptr);
  {
    ChildProcess settings(PathwickExe(), L"/settings");
    ASSERT_TRUE(settings.WaitExit(15000));
    EXPECT_EQ(settings.ExitCode(), 0u) << "handed over";
  }
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(form) != FALSE; }, 5000)) << "the settings window shows";
}

// Each case in a program of its own, started on the case's files: the first
// shortcut of the folder chosen by keyboard, as the user would.
TEST_F(ShortcutChoiceTest, OneBoxSaysWhyAndTheProgramGoesOn) {
  const Case cases[] = {
      {"self_in_folder", Place::FolderSubmenu, MakeSelf, ShortcutPointsToItself(L"Self")},
      {"loop_in_folder", Place::FolderSubmenu, MakeLoop, ShortcutPointsToItself(L"Ping")},
      {"self_in_links", Place::LinksSubmenu, MakeSelf, ShortcutPointsToItself(L"Self")},
      {"loop_in_links", Place::LinksSubmenu, MakeLoop, ShortcutPointsToItself(L"Ping")},
      {"missing_drive_in_links", Place::LinksSubmenu, MakeDrive, ShortcutTargetMissing(L"Q:\\nothing\\x.exe")},
      {"fifo_in_links", Place::LinksSubmenu, MakeFifo, ShortcutNotValid(L"fifo")},
      {"fifo_in_folder", Place::FolderSubmenu, MakeFifo, ShortcutNotValid(L"fifo")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChooseAndCheck(c);
    Clean();
  }
}
