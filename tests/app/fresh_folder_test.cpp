// End to end in Pathwick.exe: a folder submenu shows its folder as it is at
// each opening of the tray menu, and a file made while the submenu is on
// screen appears in it. Menus of another process cannot be read under Wine:
// what is seen is the popup windows' sizes and which file a choice opens,
// by its window's title (choosing an entry whose file has gone would give an
// error box instead).
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <string>

#include "support/helpers.h"

using namespace testsupport;

namespace {

std::wstring DesktopDir() {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

void PostKey(HWND popup, UINT vk) {
  PostMessageW(popup, WM_KEYDOWN, vk, 1);
  PostMessageW(popup, WM_KEYUP, vk, 0xC0000001);
}

// A folder on the desktop, the first top-level item (the desktop's only
// child), removed with the object.
struct DesktopFixture {
  explicit DesktopFixture(const std::wstring& name) : path(DesktopDir() + L"\\" + name) {
    EmptyFolder(DesktopDir());
    made = CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
  }
  ~DesktopFixture() { RemoveTree(path); }
  DesktopFixture(const DesktopFixture&) = delete;
  DesktopFixture& operator=(const DesktopFixture&) = delete;
  bool MakeFile(const std::wstring& name) const {
    HANDLE h = CreateFileW((path + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }
  bool Delete(const std::wstring& name) const { return DeleteFileW((path + L"\\" + name).c_str()) != 0; }
  std::wstring path;
  bool made = false;
};

int Height(HWND popup) {
  RECT r{};
  GetWindowRect(popup, &r);
  return r.bottom - r.top;
}

class FreshFolderProgram : public ::testing::Test {
 protected:
  void TearDown() override {
    if (app_.Running() && ui_thread_)
      for (HWND p : OpenPopupMenus(ui_thread_)) PostKey(p, VK_ESCAPE);
  }
  // Pops the tray menu up as a click on the icon does and opens the first
  // top-level item's submenu from the keyboard; its popup, or null.
  HWND OpenFixtureSubmenu() {
    HWND tray = nullptr;
    if (!WaitFor([&] { return (tray = app_.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 10000))
      return nullptr;
    if (!WaitHandled(tray)) return nullptr;
    ui_thread_ = GetWindowThreadProcessId(tray, nullptr);
    if (!WaitFor([&] { return OpenPopupMenus(ui_thread_).empty(); }, 5000)) return nullptr;
    SetCursorPos(60, 60);
    PostMessageW(tray, WM_USER + 1, 0, WM_LBUTTONUP);
    if (!WaitFor([&] { return OpenPopupMenus(ui_thread_).size() == 1; }, 5000)) return nullptr;
    root_ = OpenPopupMenus(ui_thread_).front();
    PostKey(root_, VK_DOWN);
    PostKey(root_, VK_RIGHT);
    HWND sub = nullptr;
    auto opened = [&] {
      for (HWND p : OpenPopupMenus(ui_thread_))
        if (p != root_) sub = p;
      return sub != nullptr;
    };
    if (!WaitFor(opened, 5000) || !WaitPainted(sub)) return nullptr;
    return sub;
  }
  // Waits until some popup of the submenu's level shows its entries: rows of
  // text in the text colour (the grey "Reading..." has none), at
  // least min_rows of them (an entry's caption is about ten), and taller than
  // taller_than; that popup, or null.
  HWND WaitFilled(int min_rows, int taller_than = 0) {
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), back = GetSysColor(COLOR_MENU);
    HWND filled = nullptr;
    WaitFor(
        [&] {
          for (HWND p : OpenPopupMenus(ui_thread_))
            if (p != root_ && Height(p) > taller_than && MenuTextRows(p, text, back) >= min_rows) filled = p;
          return filled != nullptr;
        },
        10000);
    return filled;
  }
  // Closes the tray menu from the keyboard; true once no popup is left.
  bool CloseMenu() {
    for (int i = 0; i < 5; ++i) {
      for (HWND p : OpenPopupMenus(ui_thread_)) PostKey(p, VK_ESCAPE);
      if (WaitFor([&] { return OpenPopupMenus(ui_thread_).empty(); }, 2000)) return true;
    }
    return false;
  }
  // Chooses the last entry of the open submenu (Up from its first entry, or
  // from none, wraps round to it); true when the tray menu closed.
  bool ChooseLastEntry(HWND sub) {
    PostKey(sub, VK_UP);
    PostKey(sub, VK_RETURN);
    return WaitFor([&] { return OpenPopupMenus(ui_thread_).empty(); }, 5000);
  }
  // Whether the file opened in its program (whose window then goes), with
  // no error box of Pathwick.
  bool Opened(const std::wstring& name) {
    const bool opened = WaitFor([&] { return !WindowsTitled(name).empty(); }, 10000);
    const bool closed = CloseWindowsTitled(name);
    return opened && closed && !app_.FindWindowOfClass(L"#32770", true);
  }

  DesktopFixture fixture_{L"zz pw fresh fixture"};
  ChildProcess app_{PathwickExe()};
  DWORD ui_thread_ = 0;
  HWND root_ = nullptr;
};

}  // namespace

// Between two openings the last file is deleted and another made: the second
// opening's last entry is the new file (a stale submenu would end with the
// deleted one, or the one before it). Then, with the submenu on screen, a
// file made there makes it grow by an entry, which is the new last one.
TEST_F(FreshFolderProgram, ChangesBetweenAndDuringOpeningsShowInTheSubmenu) {
  ASSERT_TRUE(fixture_.made);
  for (const wchar_t* name : {L"alpha.txt", L"beta.txt", L"zulu.txt"}) ASSERT_TRUE(fixture_.MakeFile(name));

  ASSERT_NE(OpenFixtureSubmenu(), nullptr) << "the fixture folder's submenu opens";
  ASSERT_NE(WaitFilled(12), nullptr) << "with its three files";
  ASSERT_TRUE(CloseMenu());

  ASSERT_TRUE(fixture_.Delete(L"zulu.txt"));
  ASSERT_TRUE(fixture_.MakeFile(L"gamma new.txt"));
  ASSERT_NE(OpenFixtureSubmenu(), nullptr);
  HWND sub = WaitFilled(12);
  ASSERT_NE(sub, nullptr);
  ASSERT_TRUE(ChooseLastEntry(sub));
  EXPECT_TRUE(Opened(L"gamma new.txt")) << "the second opening shows the folder as it is";

  ASSERT_NE(OpenFixtureSubmenu(), nullptr);
  sub = WaitFilled(12);
  ASSERT_NE(sub, nullptr);
  const int before = Height(sub);
  ASSERT_TRUE(fixture_.MakeFile(L"zz last.txt"));
  HWND grown = WaitFilled(12, before);
  ASSERT_NE(grown, nullptr) << "the open submenu shows the new file";
  ASSERT_TRUE(ChooseLastEntry(grown));
  EXPECT_TRUE(Opened(L"zz last.txt"));
  EXPECT_TRUE(app_.Running());
}
