// End to end in Pathwick.exe: choosing a file of a folder submenu, or a link
// of the Links submenu, by keyboard in the tray menu starts it, as a double
// click in Explorer would. What started is seen by its window's title; every
// window a test opens is closed again before the next.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

#include "support/helpers.h"
#include "ui/Com.h"
#include "ui/Errors.h"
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

bool MakeFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(h, "text", 4, &written, nullptr);
  CloseHandle(h);
  return true;
}

// A fixture folder on the desktop (the desktop's last child is the first
// root item) and the Links folder, both emptied again at the end, and the
// windows of what a choice started, closed.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture is the first root item only as the desktop's last child:
    // what other tests left on the desktop goes first.
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((DesktopDir() + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(DesktopDir() + L"\\" + name);
        else
          DeleteFileW((DesktopDir() + L"\\" + name).c_str());
      } while (FindNextFileW(find, &data));
      FindClose(find);
    }
    ASSERT_TRUE(CreateDirectoryW(fixture_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    CreateDirectoryW(links_.c_str(), nullptr);
    EmptyFolder(links_);
  }
  void TearDown() override {
    app_.reset();
    for (const std::wstring& title : titles_) EXPECT_TRUE(CloseWindowsTitled(title)) << ui::ToUtf8(title);
    RemoveTree(fixture_);
    EmptyFolder(links_);
  }

  void StartProgram() {
    app_ = std::make_unique<ChildProcess>(PathwickExe());
    ASSERT_TRUE(WaitFor([&] { return (tray_ = app_->FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000));
    ASSERT_TRUE(WaitHandled(tray_)) << "start-up has run to the message loop";
    ui_thread_ = GetWindowThreadProcessId(tray_, nullptr);
  }
  // The tray menu, opened as a click on the icon opens it.
  HWND OpenTrayMenu() {
    SetCursorPos(60, 60);
    PostMessageW(tray_, WM_USER + 1, 0, WM_LBUTTONUP);
    if (!WaitFor([&] { return OpenPopupMenus(ui_thread_).size() == 1; }, 5000)) return nullptr;
    HWND root = OpenPopupMenus(ui_thread_).front();
    return WaitPainted(root) ? root : nullptr;
  }
  static void Key(HWND popup, UINT vk) {
    PostMessageW(popup, WM_KEYDOWN, vk, 1);
    PostMessageW(popup, WM_KEYUP, vk, 0xC0000001);
    WaitHandled(popup);
  }
  // The submenu that opened from root, after VK_RIGHT.
  HWND OpenSubmenu(HWND root) {
    Key(root, VK_RIGHT);
    if (!WaitFor([&] { return OpenPopupMenus(ui_thread_).size() == 2; }, 5000)) return nullptr;
    for (HWND p : OpenPopupMenus(ui_thread_))
      if (p != root) return p;
    return nullptr;
  }
  // Waits for a window whose title holds title; it is closed at the end.
  bool Started(const std::wstring& title) {
    titles_.push_back(title);
    return WaitFor([&] { return !WindowsTitled(title).empty(); }, 10000);
  }
  bool HasDialog() const { return app_->FindWindowOfClass(L"#32770", true) != nullptr; }

  const std::wstring fixture_ = DesktopDir() + L"\\zz pw launch fixture";
  const std::wstring links_ = LinksDir();
  std::unique_ptr<ChildProcess> app_;
  HWND tray_ = nullptr;
  DWORD ui_thread_ = 0;
  std::vector<std::wstring> titles_;
};

// The fixture folder's only file, chosen with Enter: Notepad shows it.
TEST_F(LaunchTest, EnterOnAFileOfAFolderSubmenuOpensItWithItsProgram) {
  ASSERT_TRUE(MakeFile(fixture_ + L"\\launched by pathwick.txt"));
  StartProgram();
  HWND root = OpenTrayMenu();
  ASSERT_NE(root, nullptr) << "the tray menu pops up";
  Key(root, VK_DOWN);  // the fixture folder, at the top
  HWND sub = OpenSubmenu(root);
  ASSERT_NE(sub, nullptr) << "the folder's submenu opens";
  Key(sub, VK_DOWN);  // its one file
  Key(sub, VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread_).empty(); }, 5000)) << "the menu closes";
  EXPECT_TRUE(Started(L"launched by pathwick.txt")) << "Notepad shows the file";
  EXPECT_TRUE(WaitPainted(WindowsTitled(L"launched by pathwick.txt").front())) << "Notepad's window is drawn";
  EXPECT_FALSE(SaveScreenshot(L"launch_folder_file").empty());
  // Time for a box or a second start to come, if they did: they must not.
  PumpMessages(300);
  EXPECT_FALSE(HasDialog()) << "no error box";
  EXPECT_EQ(WindowsTitled(L"launched by pathwick.txt").size(), 1u) << "started once";
}

// A link of the Links submenu (third item from the end of the tray menu),
// chosen with Enter: its target opens.
TEST_F(LaunchTest, EnterOnALinkOfTheLinksSubmenuOpensItsTarget) {
  const std::wstring target = fixture_ + L"\\link target by pathwick.txt";
  ASSERT_TRUE(MakeFile(target));
  ASSERT_TRUE(WriteShortcut(links_ + L"\\Notes.lnk", target));
  StartProgram();
  HWND root = OpenTrayMenu();
  ASSERT_NE(root, nullptr) << "the tray menu pops up";
  Key(root, VK_UP);  // with nothing selected, the last item
  Key(root, VK_UP);
  Key(root, VK_UP);  // "Links"
  HWND sub = OpenSubmenu(root);
  ASSERT_NE(sub, nullptr) << "Links has its submenu";
  Key(sub, VK_DOWN);  // its one link
  Key(sub, VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread_).empty(); }, 5000)) << "the menu closes";
  EXPECT_TRUE(Started(L"link target by pathwick.txt")) << "Notepad shows the link's target";
  // Time for a box or a second start to come, if they did: they must not.
  PumpMessages(300);
  EXPECT_FALSE(HasDialog()) << "no error box";
  EXPECT_EQ(WindowsTitled(L"link target by pathwick.txt").size(), 1u) << "started once";
}

// A file of a type that no program opens: one box, the program's, with the
// system's reason; nothing else opens.
TEST_F(LaunchTest, AFileWithNoProgramGivesOneBoxWithTheReason) {
  ASSERT_TRUE(MakeFile(fixture_ + L"\\orphan by pathwick.pwnone"));
  StartProgram();
  HWND root = OpenTrayMenu();
  ASSERT_NE(root, nullptr);
  Key(root, VK_DOWN);
  HWND sub = OpenSubmenu(root);
  ASSERT_NE(sub, nullptr);
  Key(sub, VK_DOWN);
  Key(sub, VK_RETURN);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = app_->FindWindowOfClass(L"#32770", true)) != nullptr; }, 10000))
      << "an error box";
  // Time for a second box to come, if there were one.
  PumpMessages(500);
  int boxes = 0;
  for (HWND w : app_->Windows(true)) boxes += ClassName(w) == L"#32770";
  EXPECT_EQ(boxes, 1) << "one box";
  const std::wstring text = WindowText(GetDlgItem(box, 0xFFFF));  // a message box's text
  EXPECT_NE(text.find(L"orphan by pathwick.pwnone"), std::wstring::npos) << ui::ToUtf8(text);
  EXPECT_NE(text.find(ui::SysErrorMessage(ERROR_NO_ASSOCIATION)), std::wstring::npos) << ui::ToUtf8(text);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return !HasDialog(); }, 5000));
  // Time for another box to follow, if it did: it must not.
  PumpMessages(500);
  EXPECT_FALSE(HasDialog()) << "no second box";
  EXPECT_TRUE(app_->Running());
}

}  // namespace
