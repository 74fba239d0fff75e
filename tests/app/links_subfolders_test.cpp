// End to end in Pathwick.exe: a link in a subfolder of the links folder is in
// the tray menu's Links submenu under that subfolder's own submenu, and
// choosing it there starts its target. Menus of another process cannot be
// read under Wine: what is seen is the popup windows and what the choice
// started, by its window's title.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "links/links_fixture.h"
#include "support/helpers.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

std::wstring LinksDir() {
  std::wstring exe = PathwickExe();
  return exe.substr(0, exe.find_last_of(L'\\')) + L"\\Links";
}

void Key(HWND popup, UINT vk) {
  PostMessageW(popup, WM_KEYDOWN, vk, 1);
  PostMessageW(popup, WM_KEYUP, vk, 0xC0000001);
  WaitHandled(popup);
}

class LinksSubfoldersProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW(links_.c_str(), nullptr);
    EmptyFolder(links_);
  }
  void TearDown() override {
    app_.reset();
    EXPECT_TRUE(CloseWindowsTitled(kTitle)) << "the target's window goes";
    EmptyFolder(links_);
  }

  // Starts Pathwick.exe and opens its tray menu's Links submenu; the ui
  // thread's popups then come from popups().
  void OpenLinksSubmenu() {
    app_ = std::make_unique<ChildProcess>(PathwickExe());
    ASSERT_TRUE(WaitFor([&] { return (tray_ = app_->FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000));
    ASSERT_TRUE(WaitHandled(tray_)) << "start-up has run to the message loop";
    ui_thread_ = GetWindowThreadProcessId(tray_, nullptr);
    SetCursorPos(60, 60);
    PostMessageW(tray_, WM_USER + 1, 0, WM_LBUTTONUP);
    ASSERT_TRUE(WaitFor([&] { return popups().size() == 1; }, 5000)) << "the tray menu pops up";
    root_ = popups().front();
    ASSERT_TRUE(WaitPainted(root_));
    for (int i = 0; i < 3; ++i) Key(root_, VK_UP);  // Exit, Settings, then "Links"
    Key(root_, VK_RIGHT);
    ASSERT_TRUE(WaitFor([&] { return popups().size() == 2; }, 5000)) << "Links has its submenu";
    links_popup_ = NewPopup({root_});
    ASSERT_NE(links_popup_, nullptr);
  }
  std::vector<HWND> popups() const { return OpenPopupMenus(ui_thread_); }
  // The open popup that is none of known.
  HWND NewPopup(const std::vector<HWND>& known) const {
    for (HWND p : popups())
      if (std::find(known.begin(), known.end(), p) == known.end()) return p;
    return nullptr;
  }

  static constexpr wchar_t kTitle[] = L"in a links subfolder by pathwick.txt";
  HWND tray_ = nullptr, root_ = nullptr, links_popup_ = nullptr;
  DWORD ui_thread_ = 0;
  const std::wstring links_ = LinksDir();
  TempDir fixture_{L"pw links subfolder"};
  std::unique_ptr<ChildProcess> app_;
};

// The Links submenu's one entry is the subfolder; its submenu opens and holds
// the link, which starts its target when chosen.
TEST_F(LinksSubfoldersProgramTest, ALinkInASubfolderIsInThatSubfoldersSubmenu) {
  const std::wstring target = fixture_.MakeFile(kTitle, "text");
  ASSERT_TRUE(CreateDirectoryW((links_ + L"\\Projects").c_str(), nullptr));
  ASSERT_TRUE(WriteShortcut(links_ + L"\\Projects\\Notes.lnk", target));
  app_ = std::make_unique<ChildProcess>(PathwickExe());
  HWND tray = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (tray = app_->FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000));
  ASSERT_TRUE(WaitHandled(tray)) << "start-up has run to the message loop";
  const DWORD ui_thread = GetWindowThreadProcessId(tray, nullptr);
  auto popups = [&] { return OpenPopupMenus(ui_thread); };
  // The tray menu, as a click on the icon opens it.
  SetCursorPos(60, 60);
  PostMessageW(tray, WM_USER + 1, 0, WM_LBUTTONUP);
  ASSERT_TRUE(WaitFor([&] { return popups().size() == 1; }, 5000)) << "the tray menu pops up";
  HWND root = popups().front();
  ASSERT_TRUE(WaitPainted(root));
  for (int i = 0; i < 3; ++i) Key(root, VK_UP);  // Exit, Settings, then "Links"
  Key(root, VK_RIGHT);
  ASSERT_TRUE(WaitFor([&] { return popups().size() == 2; }, 5000)) << "Links has its submenu";
  HWND links = nullptr;
  for (HWND p : popups())
    if (p != root) links = p;
  Key(links, VK_DOWN);  // "Projects", its one entry
  Key(links, VK_RIGHT);
  ASSERT_TRUE(WaitFor([&] { return popups().size() == 3; }, 5000)) << "the subfolder has a submenu of its own";
  HWND projects = nullptr;
  for (HWND p : popups())
    if (p != root && p != links) projects = p;
  ASSERT_NE(projects, nullptr);
  EXPECT_TRUE(WaitPainted(projects));
  Key(projects, VK_DOWN);  // "Notes", its one entry
  Key(projects, VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return popups().empty(); }, 5000)) << "the menu closes";
  EXPECT_TRUE(WaitFor([&] { return !WindowsTitled(kTitle).empty(); }, 10000)) << "Notepad shows the link's target";
  EXPECT_EQ(app_->FindWindowOfClass(L"#32770", true), nullptr) << "no error box";
}

// A shortcut to a folder cascades: its entry in the Links submenu opens a
// submenu of the folder's entries, and a file chosen there opens.
TEST_F(LinksSubfoldersProgramTest, AShortcutToAFolderCascadesIntoTheFolder) {
  const std::wstring title = L"in a folder shortcut by pathwick.txt";
  const std::wstring shelf = fixture_.MakeDir(L"Shelf");
  fixture_.MakeFile(L"Shelf\\" + title, "text");
  ASSERT_TRUE(WriteShortcut(links_ + L"\\Shelf.lnk", shelf));
  OpenLinksSubmenu();
  if (HasFatalFailure()) return;
  Key(links_popup_, VK_DOWN);  // "Shelf", its one entry
  Key(links_popup_, VK_RIGHT);
  ASSERT_TRUE(WaitFor([&] { return popups().size() == 3; }, 10000)) << "the shortcut has the folder's submenu";
  HWND folder = NewPopup({root_, links_popup_});
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(WaitPainted(folder));
  Key(folder, VK_DOWN);  // the file, the folder's one entry
  Key(folder, VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return popups().empty(); }, 5000)) << "the menu closes";
  EXPECT_TRUE(WaitFor([&] { return !WindowsTitled(title).empty(); }, 10000)) << "Notepad shows the folder's file";
  EXPECT_EQ(app_->FindWindowOfClass(L"#32770", true), nullptr) << "no error box";
  EXPECT_TRUE(CloseWindowsTitled(title));
}

// An Internet shortcut is listed in the Links submenu, and chosen there it
// is handed to the shell, which opens it with its class's command: Notepad
// on the file, as this test sets it (Wine's own opens nothing for it).
TEST_F(LinksSubfoldersProgramTest, AnInternetShortcutIsListedAndOpenedByTheShell) {
  const std::wstring url_file = links_ + L"\\Pathwick page.url";
  {
    HANDLE h = CreateFileW(url_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const std::string text = "[InternetShortcut]\r\nURL=https://example.invalid/\r\n";
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
  }
  linkstest::OpenCommand opens(L"InternetShortcut", L"notepad.exe \"%1\"");
  ASSERT_TRUE(opens.Made());
  OpenLinksSubmenu();
  if (HasFatalFailure()) return;
  Key(links_popup_, VK_DOWN);  // "Pathwick page", its one entry
  Key(links_popup_, VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return popups().empty(); }, 5000)) << "the menu closes";
  EXPECT_TRUE(WaitFor([&] { return !WindowsTitled(L"Pathwick page.url").empty(); }, 15000))
      << "the shell opened the Internet shortcut";
  EXPECT_EQ(app_->FindWindowOfClass(L"#32770", true), nullptr) << "no error box";
  EXPECT_TRUE(CloseWindowsTitled(L"Pathwick page.url"));
}

}  // namespace
