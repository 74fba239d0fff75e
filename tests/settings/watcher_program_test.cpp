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

// The timer windows of the process's folder watchers: each watcher makes its
// own the first time it finds its folder cannot be watched, and keeps it.
int RetryTimers(DWORD pid) {
  int n = 0;
  for (HWND w = nullptr; (w = FindWindowExW(HWND_MESSAGE, w, L"PathwickTimer", nullptr)) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid) ++n;
  }
  return n;
}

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

  ChildProcess app(exe, L"/settings");  // the Links page is built when the window shows
  ASSERT_TRUE(app.Running());
  HWND form = nullptr, list = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    form = app.FindWindowOfClass(L"PathwickForm");
    list = form ? FindListView(form) : nullptr;
    return list != nullptr;
  }, 15000));
  // Start-up done (the watcher armed before the message loop): the program
  // waits for input.
  EXPECT_EQ(WaitForInputIdle(app.Process(), 10000), 0u);
  EXPECT_TRUE(WaitHandled(form));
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
  EXPECT_TRUE(WaitHandled(form));
  EXPECT_TRUE(WaitPainted(list));
  SaveScreenshot(L"watcher-program-links-page");

  // Windows ending the session ends the program while its watcher waits.
  DWORD_PTR result = 0;
  SendMessageTimeoutW(form, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &result);
  EXPECT_TRUE(app.WaitExit(10000));
  EXPECT_EQ(app.ExitCode(), 0u);
  watchtest::EmptyFolder(links);
}

// The links folder replaced by a file for a moment and then by a folder
// again: a link put into the new folder shows on the page within 2 s.
TEST(WatcherProgram, LinksFolderReplacedByAFileAndBackIsWatchedAgain) {
  std::wstring exe = PathwickExe();
  std::wstring links = exe.substr(0, exe.find_last_of(L'\\')) + L"\\Links";
  CreateDirectoryW(links.c_str(), nullptr);
  watchtest::EmptyFolder(links);
  TempDir fixture(L"pwprog");
  std::wstring target = fixture.MakeFile(L"Budget.txt");
  ASSERT_TRUE(watchtest::WriteLink(links + L"\\Old.lnk", target));

  ChildProcess app(exe, L"/settings");  // the Links page is built when the window shows
  ASSERT_TRUE(app.Running());
  HWND form = nullptr, list = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    form = app.FindWindowOfClass(L"PathwickForm");
    list = form ? FindListView(form) : nullptr;
    return list != nullptr;
  }, 15000));
  ASSERT_TRUE(WaitFor([&] { return ItemCount(list) == 1; }, 10000));
  // The links folder is watched: the links watcher has no retry timer yet
  // (other folders of the program may).
  const int timers = RetryTimers(app.Pid());

  // The folder goes and a file takes its name. The program makes a missing
  // folder again as soon as it notices, so the file is put in place right
  // after the folder is moved away, and again should the program win.
  std::wstring staged = fixture.MakeFile(L"Links", "not a folder");
  bool file_made = false;
  for (int attempt = 0; attempt < 20 && !file_made; ++attempt) {
    DWORD attributes = GetFileAttributesW(links.c_str());
    // (The 32-bit Wine will not move a watched folder: there it is removed.)
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !MoveFileW(links.c_str(), (fixture / (L"gone" + std::to_wstring(attempt))).c_str()))
      RemoveTree(links);
    file_made = MoveFileW(staged.c_str(), links.c_str()) != FALSE;
    // The program won: its folder is there again before the next try.
    if (!file_made) WaitFor([&] { return GetFileAttributesW(links.c_str()) != INVALID_FILE_ATTRIBUTES; }, 2000);
  }
  ASSERT_TRUE(file_made);
  EXPECT_TRUE(WaitFor([&] { return ItemCount(list) == 0; }, 5000)) << ItemCount(list);
  // The program tries the name and finds a file: it tries again on a timer.
  EXPECT_TRUE(WaitFor([&] { return RetryTimers(app.Pid()) > timers; }, 5000)) << timers;

  ASSERT_TRUE(DeleteFileW(links.c_str()));
  ASSERT_TRUE(CreateDirectoryW(links.c_str(), nullptr));
  ASSERT_TRUE(watchtest::WriteLink(links + L"\\New.lnk", target));
  ULONGLONG start = GetTickCount64();
  EXPECT_TRUE(WaitFor([&] { return ItemCount(list) == 1; }, 2000))
      << ItemCount(list) << " after " << (GetTickCount64() - start) << " ms";

  DWORD_PTR result = 0;
  SendMessageTimeoutW(form, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &result);
  EXPECT_TRUE(app.WaitExit(10000));
  EXPECT_EQ(app.ExitCode(), 0u);
  watchtest::EmptyFolder(links);
}
