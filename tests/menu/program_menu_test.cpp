// End to end in Pathwick.exe: the tray menu pops up on the icon's callback,
// keyboard input opens a fixture folder on the desktop (a top-level item),
// whose submenu is filled at that moment, and choosing a file closes the
// menu without an error box. Menus of another process cannot be read under
// Wine, so what is seen is the popup windows and the screenshots.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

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

// The program's error boxes: dialog windows of its process.
bool HasDialog(const ChildProcess& app) { return app.FindWindowOfClass(L"#32770", true) != nullptr; }

}  // namespace

TEST(ProgramMenu, TrayMenuOpensAFixtureFolderAndChoosesAFile) {
  // The desktop's last child becomes the first root item.
  std::wstring fixture = DesktopDir() + L"\\zz pw menu fixture";
  ASSERT_TRUE(CreateDirectoryW(fixture.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  struct Cleanup {
    std::wstring path;
    ~Cleanup() { RemoveTree(path); }
  } cleanup{fixture};
  for (int i = 1; i <= 60; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"\\doc%03d.txt", i);
    HANDLE h = CreateFileW((fixture + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }

  ChildProcess app(PathwickExe());
  HWND tray_window = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (tray_window = app.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 10000));
  PumpMessages(300);
  DWORD ui_thread = GetWindowThreadProcessId(tray_window, nullptr);

  SetCursorPos(60, 60);
  PostMessageW(tray_window, WM_USER + 1, 0, WM_LBUTTONUP);
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 1; }, 5000)) << "the tray menu pops up";
  HWND root_popup = OpenPopupMenus(ui_thread).front();
  PumpMessages(300);
  SaveScreenshot(L"program_tray_menu");

  PostKey(root_popup, VK_DOWN);   // the fixture folder, at the top
  PostKey(root_popup, VK_RIGHT);  // opens it: filled now
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 2; }, 5000)) << "the folder's submenu opens";
  HWND sub_popup = nullptr;
  for (HWND p : OpenPopupMenus(ui_thread))
    if (p != root_popup) sub_popup = p;
  PostKey(sub_popup, VK_DOWN);
  PumpMessages(400);
  SaveScreenshot(L"program_fixture_submenu");
  // 60 files do not fit: MaxItems - 1 entries (the last "There is more..."),
  // which is most of the screen's height.
  RECT sub{};
  GetWindowRect(sub_popup, &sub);
  EXPECT_GT(sub.bottom - sub.top, GetSystemMetrics(SM_CYSCREEN) * 3 / 4);

  PostKey(sub_popup, VK_UP);  // the first entry, a file
  PostKey(sub_popup, VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).empty(); }, 5000)) << "choosing a file closes the menu";
  PumpMessages(800);
  EXPECT_FALSE(HasDialog(app)) << "no error box";
  EXPECT_TRUE(app.Running());
}
