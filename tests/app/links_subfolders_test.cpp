// End to end in Pathwick.exe: a link in a subfolder of the links folder is in
// the tray menu's Links submenu under that subfolder's own submenu, and
// choosing it there starts its target. Menus of another process cannot be
// read under Wine: what is seen is the popup windows and what the choice
// started, by its window's title.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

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

  static constexpr wchar_t kTitle[] = L"in a links subfolder by pathwick.txt";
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

}  // namespace
