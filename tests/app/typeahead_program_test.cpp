// Type-ahead in Pathwick.exe: characters that wait in the program's queue
// behind the one that jumps are typed in order once the jump and the read it
// opens have shown their entries. Menus of another process cannot be read
// under Wine, so what is seen is the popup windows and the file that runs.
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

// The program's error boxes: dialog windows of its process.
bool HasDialog(const ChildProcess& app) { return app.FindWindowOfClass(L"#32770", true) != nullptr; }

}  // namespace

// A folder of sixty folders, "zulu" and "zx5000" (3,000 files and kiwi.txt,
// a read that may outlast the fill's wait): "z" jumps to the continuation
// that starts at "zulu", "zx" opens zx5000 there and "k" chooses kiwi.txt,
// all posted at once, before the keys the jump posts.
TEST(ProgramTypeAhead, CharactersQueuedBehindAJumpAreTypedInOrder) {
  const std::wstring fixture = DesktopDir() + L"\\zz pw held keys fixture";
  EmptyFolder(DesktopDir());
  ASSERT_TRUE(CreateDirectoryW(fixture.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring unix_dir = UnixPathOf(fixture);
  ASSERT_FALSE(unix_dir.empty());
  // Removed from the Unix side, as it was made.
  struct Cleanup {
    std::wstring path, unix_path;
    ~Cleanup() {
      RunUnixProgram(L"/bin/rm -rf '" + unix_path + L"'",
                     [&] { return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; });
    }
  } cleanup{fixture, unix_dir};
  const std::wstring ready = fixture + L"\\zx5000\\kiwi.txt";
  ASSERT_TRUE(RunUnixProgram(L"/bin/sh -c \"cd '" + unix_dir +
                                 L"' && seq -f 'a%03g' 1 60 | xargs mkdir && mkdir zulu zx5000 && cd zx5000 && "
                                 L"seq -f 'g%g.txt' 1 3000 | xargs touch && touch kiwi.txt\"",
                             [&] { return GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES; }));

  ChildProcess app(PathwickExe());
  HWND tray = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (tray = app.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 10000));
  ASSERT_TRUE(WaitHandled(tray));
  const DWORD ui_thread = GetWindowThreadProcessId(tray, nullptr);
  SetCursorPos(60, 60);
  PostMessageW(tray, WM_USER + 1, 0, WM_LBUTTONUP);
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 1; }, 5000)) << "the tray menu pops up";
  HWND root_popup = OpenPopupMenus(ui_thread).front();
  for (UINT vk : {VK_DOWN, VK_RIGHT}) PostMessageW(root_popup, WM_KEYDOWN, vk, 1);  // the fixture, at the top
  // Its first portion, once its read has ended: most of the screen's height.
  HWND sub_popup = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        sub_popup = nullptr;
        for (HWND p : OpenPopupMenus(ui_thread)) {
          RECT r{};
          GetWindowRect(p, &r);
          if (p != root_popup && r.bottom - r.top > GetSystemMetrics(SM_CYSCREEN) / 2) sub_popup = p;
        }
        return OpenPopupMenus(ui_thread).size() == 2 && sub_popup;
      },
      20000))
      << "the fixture's submenu opens with its first portion";
  ASSERT_TRUE(WaitPainted(sub_popup));
  for (wchar_t c : std::wstring(L"zxki")) PostMessageW(sub_popup, WM_CHAR, c, 1);
  EXPECT_TRUE(WaitFor([] { return !WindowsTitled(L"kiwi.txt").empty(); }, 20000))
      << "kiwi.txt runs; menus open: " << OpenPopupMenus(ui_thread).size();
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).empty(); }, 5000)) << "choosing a file closes the menu";
  EXPECT_TRUE(CloseWindowsTitled(L"kiwi.txt"));
  EXPECT_FALSE(HasDialog(app)) << "no error box";
}
