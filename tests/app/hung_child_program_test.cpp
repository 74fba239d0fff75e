// End to end in Pathwick.exe: a folder on the desktop whose child folder hangs
// when it is looked into (tests/support/hangfs.py, as an offline share does).
// The folder's submenu shows its entries at once, the hung child's own
// submenu shows while its read waits, the program answers a second start
// (/settings) meanwhile, and once the child is released /exit ends it.
// Menus of another process cannot be read under Wine: what is seen is the
// popup windows and their sizes.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "support/helpers.h"
#include "support/hung_folders.h"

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

int Height(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r.bottom - r.top;
}

// The popup of ui_thread that is none of known; null when there is none.
HWND NewPopup(DWORD ui_thread, std::initializer_list<HWND> known) {
  for (HWND p : OpenPopupMenus(ui_thread))
    if (std::find(known.begin(), known.end(), p) == known.end()) return p;
  return nullptr;
}

// A link on the desktop to a folder of the hung-folder file system (the
// desktop's other entries go first: the link is its only one), taken away
// with the object.
struct DesktopLink {
  DesktopLink(const std::wstring& name, const std::wstring& target) : name(name) {
    EmptyFolder(DesktopDir());
    made = MakeUnixLink(DesktopDir(), name, UnixPathOf(target));
  }
  ~DesktopLink() { RemoveUnixLink(DesktopDir(), name); }
  DesktopLink(const DesktopLink&) = delete;
  DesktopLink& operator=(const DesktopLink&) = delete;
  std::wstring name;
  bool made = false;
};

}  // namespace

TEST(HungChildProgram, TheParentShowsAndTheProgramAnswersWhileItsChildHangs) {
  HungFolders fs;
  ASSERT_EQ(fs.Error(), "");
  for (const wchar_t* dir : {L"parent", L"parent\\alpha", L"parent\\hung", L"parent\\zeta"})
    ASSERT_TRUE(fs.MakeDir(dir));
  for (const wchar_t* file : {L"parent\\a.txt", L"parent\\b.txt", L"parent\\hung\\inner.txt"})
    ASSERT_TRUE(fs.MakeFile(file));
  ASSERT_TRUE(fs.Hang(L"parent\\hung"));
  DesktopLink link(L"zz pw hung parent", fs.Served(L"parent"));
  ASSERT_TRUE(link.made);

  ChildProcess app(PathwickExe());
  HWND tray = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (tray = app.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 10000));
  ASSERT_TRUE(WaitHandled(tray));
  const DWORD ui_thread = GetWindowThreadProcessId(tray, nullptr);
  SetCursorPos(60, 60);
  PostMessageW(tray, WM_USER + 1, 0, WM_LBUTTONUP);
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 1; }, 5000)) << "the tray menu pops up";
  HWND root = OpenPopupMenus(ui_thread).front();

  PostKey(root, VK_DOWN);   // the linked folder, the desktop's only entry
  PostKey(root, VK_RIGHT);  // its submenu
  HWND parent = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (parent = NewPopup(ui_thread, {root})) != nullptr; }, 10000))
      << "the folder's submenu opens";
  // Five entries (alpha, hung, zeta, a.txt, b.txt), not a lone "Reading...":
  // a popup keeps the size it was shown at, so one shown with a single entry
  // would stay that small.
  const int one_entry = GetSystemMetrics(SM_CYMENUSIZE) + 2 * GetSystemMetrics(SM_CYEDGE);
  EXPECT_GT(Height(parent), 3 * one_entry) << "the folder's entries show at once; height " << Height(parent);

  PostKey(parent, VK_DOWN);   // from alpha to the hung child
  PostKey(parent, VK_RIGHT);  // its own submenu
  HWND child = nullptr;
  EXPECT_TRUE(WaitFor(
      [&] {
        return (child = NewPopup(ui_thread, {root, parent})) != nullptr;
      },
      10000))
      << "the hung child's submenu shows while it is read";

  // A second start hands its switch over to the running program, which
  // answers it and shows its settings window while the child still hangs.
  {
    ChildProcess settings(PathwickExe(), L"/settings");
    ASSERT_TRUE(settings.WaitExit(15000)) << "the second start is answered";
    EXPECT_EQ(settings.ExitCode(), 0u);
  }
  EXPECT_TRUE(WaitFor([&] { return app.FindWindowOfClass(L"PathwickForm", true) != nullptr; }, 10000))
      << "the settings window shows";
  printf("DIAG popups=%zu handled=%d form=%p\n", OpenPopupMenus(ui_thread).size(), (int)WaitHandled(tray, 2000),
         (void*)app.FindWindowOfClass(L"PathwickForm", false));

  ASSERT_TRUE(fs.Release(L"parent\\hung"));
  {
    ChildProcess exit(PathwickExe(), L"/exit");
    ASSERT_TRUE(exit.WaitExit(15000));
    EXPECT_EQ(exit.ExitCode(), 0u);
  }
  EXPECT_TRUE(app.WaitExit(15000)) << "the program ends at /exit";
}
