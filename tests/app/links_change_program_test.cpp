// End to end in Pathwick.exe: a link added among many while the Links page
// shows the last of them, selected and scrolled to: the page takes the one
// new row and leaves the rest where it was (the row at the top stays at the
// top, the selection stays on its link, and every row that stayed is the
// same item, its item data as it was), where a refill makes every row anew.
// The item data is read through memory in the program.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "support/helpers.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

BOOL CALLBACK FindLinksList(HWND hwnd, LPARAM lp) {
  if (ClassName(hwnd) == L"SysListView32") {
    *reinterpret_cast<HWND*>(lp) = hwnd;
    return FALSE;
  }
  return TRUE;
}

LRESULT Ask(HWND list, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(list, msg, wp, lp, SMTO_ABORTIFHUNG, 5000, &answer)) return -2;
  return static_cast<LRESULT>(answer);
}

// The item data of row of the list in app's process.
LPARAM ItemData(const ChildProcess& app, HWND list, int row) {
  void* there = VirtualAllocEx(app.Process(), nullptr, sizeof(LVITEMW), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!there) return -1;
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  LPARAM data = -1;
  SIZE_T done = 0;
  if (WriteProcessMemory(app.Process(), there, &item, sizeof item, &done) &&
      Ask(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(there)) > 0 &&
      ReadProcessMemory(app.Process(), there, &item, sizeof item, &done))
    data = item.lParam;
  VirtualFreeEx(app.Process(), there, 0, MEM_RELEASE);
  return data;
}

}  // namespace

TEST(LinksChangeProgram, ALinkAddedLeavesTheOtherRowsTheSelectionAndTheScroll) {
  std::wstring exe = PathwickExe();
  std::wstring links = exe.substr(0, exe.find_last_of(L'\\')) + L"\\Links";
  CreateDirectoryW(links.c_str(), nullptr);
  EmptyFolder(links);
  struct Cleanup {
    std::wstring links;
    ~Cleanup() { EmptyFolder(links); }
  } cleanup{links};
  TempDir fixture{L"pw links change"};
  const std::wstring target = fixture.MakeFile(L"target.txt");
  const std::wstring templ = fixture / L"template.lnk";
  ASSERT_TRUE(WriteShortcut(templ, target));
  constexpr int kLinks = 300;
  for (int i = 0; i + 1 < kLinks; ++i) {
    wchar_t name[64];
    swprintf(name, 64, L"\\link %04d.lnk", i);
    ASSERT_TRUE(CopyFileW(templ.c_str(), (links + name).c_str(), FALSE));
  }

  ChildProcess app(exe);
  HWND tray = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (tray = app.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000));
  ASSERT_TRUE(WaitHandled(tray));
  HWND form = app.FindWindowOfClass(L"PathwickForm");
  ASSERT_NE(form, nullptr);
  {
    ChildProcess settings(exe, L"/settings");
    ASSERT_TRUE(settings.WaitExit(10000));
  }
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(form) != FALSE; }, 5000));
  HWND list = nullptr;
  EnumChildWindows(form, FindLinksList, reinterpret_cast<LPARAM>(&list));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(WaitFor([&] { return Ask(list, LVM_GETITEMCOUNT) == kLinks - 1; }, 10000));
  // The watcher's first report after its start reads the whole folder (what
  // changed before it watched is not known): one change has that behind it.
  ASSERT_TRUE(CopyFileW(templ.c_str(), (links + L"\\zz last link.lnk").c_str(), FALSE));
  ASSERT_TRUE(WaitFor([&] { return Ask(list, LVM_GETITEMCOUNT) == kLinks; }, 10000));

  // The last link selected from the keyboard, which scrolls the list to it.
  Ask(list, WM_KEYDOWN, VK_END, 1);
  Ask(list, WM_KEYUP, VK_END, static_cast<LPARAM>(0xC0000001));
  ASSERT_TRUE(WaitHandled(form));
  ASSERT_EQ(Ask(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), kLinks - 1);
  const LRESULT top = Ask(list, LVM_GETTOPINDEX);
  ASSERT_GT(top, 0) << "the list is scrolled";
  const LPARAM first = ItemData(app, list, 0), selected = ItemData(app, list, kLinks - 1);
  ASSERT_NE(first, -1);

  // One link that sorts first: every row moves down one place.
  ASSERT_TRUE(CopyFileW(templ.c_str(), (links + L"\\a first link.lnk").c_str(), FALSE));
  EXPECT_TRUE(WaitFor([&] { return Ask(list, LVM_GETITEMCOUNT) == kLinks + 1; }, 10000));
  ASSERT_TRUE(WaitHandled(form));
  EXPECT_EQ(Ask(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), kLinks)
      << "the selection stays on its link";
  EXPECT_EQ(Ask(list, LVM_GETTOPINDEX), top + 1) << "the row at the top stays at the top";
  EXPECT_EQ(ItemData(app, list, 1), first) << "the first link's row is the same item";
  EXPECT_EQ(ItemData(app, list, kLinks), selected) << "the selected link's row is the same item";
  EXPECT_TRUE(app.Running());
}
