// The watcher in the real Pathwick.exe: a shortcut copied into the links
// folder beside the program with the shell appears on its Links page, and
// the program still ends cleanly while its watcher waits.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include "settings/watcher_fixture.h"

using namespace testsupport;

namespace {

BOOL CALLBACK FindListViewChild(HWND hwnd, LPARAM lp) {
  if (ClassName(hwnd) == L"SysListView32") {
    *reinterpret_cast<HWND*>(lp) = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND FindListView(HWND form) {
  HWND found = nullptr;
  EnumChildWindows(form, FindListViewChild, reinterpret_cast<LPARAM>(&found));
  return found;
}

int ItemCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

}  // namespace

TEST(WatcherProgram, ShortcutCopiedIntoTheLinksFolderAppearsAndTheProgramEndsCleanly) {
  std::wstring exe = PathwickExe();
  std::wstring links = exe.substr(0, exe.find_last_of(L'\\')) + L"\\Links";
  CreateDirectoryW(links.c_str(), nullptr);
  watchtest::EmptyFolder(links);
  TempDir fixture(L"pwprog");
  std::wstring target = fixture.MakeFile(L"Budget.txt");
  std::wstring source = fixture / L"Budget.lnk";
  ASSERT_TRUE(watchtest::WriteLink(source, target));

  ChildProcess app(exe);
  ASSERT_TRUE(app.Running());
  HWND form = nullptr, list = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    form = app.FindWindowOfClass(L"PathwickForm");
    list = form ? FindListView(form) : nullptr;
    return list != nullptr;
  }, 15000));
  PumpMessages(500);  // start-up done, the watcher armed
  EXPECT_EQ(ItemCount(list), 0);

  // Copy with the shell, as a user would.
  std::wstring from = source + L'\0';
  std::wstring to = links + L'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  ASSERT_EQ(SHFileOperationW(&op), 0);
  EXPECT_TRUE(WaitFor([&] { return ItemCount(list) == 1; }, 10000)) << ItemCount(list);

  // Shown for the picture: the page with the new link.
  ShowWindow(form, SW_SHOWNORMAL);
  SetForegroundWindow(form);
  PumpMessages(500);
  SaveScreenshot(L"watcher-program-links-page");

  // Windows ending the session ends the program while its watcher waits.
  DWORD_PTR result = 0;
  SendMessageTimeoutW(form, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &result);
  EXPECT_TRUE(app.WaitExit(10000));
  EXPECT_EQ(app.ExitCode(), 0u);
  watchtest::EmptyFolder(links);
}
