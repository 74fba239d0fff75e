// End to end in Pathwick.exe: "Make a taskbar menu…" in a folder item's
// context menu (the Apps key on the highlighted entry of the tray menu, then
// the command, the menu's last line) asks where with the system's save
// dialog, once every menu has closed, and writes the shortcut there; the
// shortcut, started as the shell starts it, opens the folder's menu. Menus
// of another process cannot be read under Wine: what is seen is the popup
// windows, the dialog and its controls, and the file written.
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/ShellRoutines.h"
#include "support/helpers.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

std::wstring FolderPath(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

void PostKey(HWND popup, UINT vk) {
  PostMessageW(popup, WM_KEYDOWN, vk, 1);
  PostMessageW(popup, WM_KEYUP, vk, 0xC0000001);
}

// A control's text asked of the control itself: an edit control of another
// process keeps its text where GetWindowText does not look.
std::wstring ControlText(HWND w) {
  wchar_t text[512] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &length);
  return text;
}

struct EditSearch {
  std::wstring text;
  HWND found = nullptr;
};
BOOL CALLBACK FindEditWithText(HWND w, LPARAM lp) {
  auto* search = reinterpret_cast<EditSearch*>(lp);
  if (_wcsicmp(ClassName(w).c_str(), L"Edit") == 0 && IsWindowVisible(w) && ControlText(w) == search->text) {
    search->found = w;
    return FALSE;
  }
  return TRUE;
}

// The identifiers of the running Pathwick.exe processes.
std::vector<DWORD> PathwickProcesses() {
  std::vector<DWORD> pids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (_wcsicmp(entry.szExeFile, L"Pathwick.exe") == 0) pids.push_back(entry.th32ProcessID);
  CloseHandle(snapshot);
  return pids;
}

bool FileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A folder on the Desktop (the top of the tray menu), removed with the
// object; the Desktop is emptied first, so that it is the first entry.
struct DesktopFolder {
  explicit DesktopFolder(const std::wstring& name) : path(FolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\" + name) {
    EmptyFolder(FolderPath(CSIDL_DESKTOPDIRECTORY));
    CreateDirectoryW(path.c_str(), nullptr);
  }
  ~DesktopFolder() { RemoveTree(path); }
  std::wstring path;
};

std::wstring Fail(std::string& failure, const char* what) {
  failure = std::string("expected: ") + what;
  return {};
}

// The shortcut for the Desktop folder "Projects" made through the real
// program's context menu and its real save dialog, the path typed into the
// dialog's file name box.
std::wstring MakeThroughTheProgram(const std::wstring& folder, const std::wstring& target, std::string& failure) {
  ChildProcess app(PathwickExe());
  HWND tray = nullptr;
  if (!WaitFor([&] { return (tray = app.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 10000) ||
      !WaitHandled(tray))
    return Fail(failure, "Pathwick started");
  DWORD thread = GetWindowThreadProcessId(tray, nullptr);
  auto popups = [&](size_t count) -> HWND {
    if (!WaitFor([&] { return OpenPopupMenus(thread).size() == count; }, 10000)) return nullptr;
    std::vector<HWND> open = OpenPopupMenus(thread);
    if (open.size() != count || !WaitPainted(open.back())) return nullptr;
    open = OpenPopupMenus(thread);
    return open.size() == count ? open.back() : nullptr;
  };
  SetCursorPos(60, 60);
  PostMessageW(tray, WM_USER + 1, 0, WM_LBUTTONUP);
  HWND root = popups(1);
  if (!root) return Fail(failure, "the tray menu pops up");
  PostKey(root, VK_DOWN);  // the fixture folder, at the top
  PostKey(root, VK_APPS);  // its context menu
  HWND menu = popups(2);
  if (!menu) return Fail(failure, "the folder's context menu opens");
  PostKey(menu, VK_UP);  // nothing selected: Up selects the last line
  PostKey(menu, VK_RETURN);
  HWND dialog = nullptr;
  if (!WaitFor([&] { return (dialog = app.FindWindowOfClass(L"#32770", true)) != nullptr; }, 10000))
    return Fail(failure, "the save dialog comes");
  const size_t popups_with_dialog = OpenPopupMenus(thread).size();
  EditSearch search{std::wstring(PathFindFileNameW(folder.c_str())) + L" menu.lnk"};
  WaitFor(
      [&] {
        EnumChildWindows(dialog, &FindEditWithText, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      5000);
  SaveScreenshot(L"program_taskbar_menu_save_dialog");
  if (!search.found) return Fail(failure, "the dialog proposes the folder's name");
  if (popups_with_dialog != 0) return Fail(failure, "no menu is on screen with the dialog");
  SendMessageTimeoutW(search.found, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()), SMTO_ABORTIFHUNG, 2000,
                      nullptr);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  if (!WaitFor([&] { return FileThere(target) && !IsWindow(dialog); }, 10000))
    return Fail(failure, "the shortcut is written and the dialog gone");
  if (!app.Running()) return Fail(failure, "Pathwick still runs");
  return target;
}

TEST(ProgramTaskbarMenu, TheFolderItemsCommandWritesTheShortcut) {
  DesktopFolder folder(L"Projects");
  TempDir out(L"pwtaskbar");
  const std::wstring target = out / L"Projects menu.lnk";
  std::string failure;
  ASSERT_EQ(MakeThroughTheProgram(folder.path, target, failure), target) << failure;
  TShortcutFields link = ReadShortcutFields(target);
  const std::wstring exe = PathwickExe();
  EXPECT_EQ(_wcsicmp(link.Target.c_str(), exe.c_str()), 0) << ui::ToUtf8(link.Target);
  EXPECT_EQ(link.Arguments, L"/menu \"" + folder.path + L"\"");
  EXPECT_EQ(_wcsicmp(link.WorkingDir.c_str(), exe.substr(0, exe.find_last_of(L'\\')).c_str()), 0)
      << ui::ToUtf8(link.WorkingDir);
  EXPECT_EQ(link.Description, L"Opens the Projects folder as a menu");
  EXPECT_TRUE(FileThere(link.IconPath)) << ui::ToUtf8(link.IconPath);
}

// Started as the shell starts it (its target with its arguments), the
// shortcut has Pathwick pop the folder's menu: its first entry is the
// folder's one subfolder, whose submenu opens. It needs the /menu switch
// (Pathwick.exe /menu "<folder>" pops that folder's menu), built beside this
// command: compiled in with it.
TEST(ProgramTaskbarMenu, TheShortcutStartedOpensTheFoldersMenu) {
  DesktopFolder folder(L"Projects");
  CreateDirectoryW((folder.path + L"\\Alpha").c_str(), nullptr);
  CreateDirectoryW((folder.path + L"\\Alpha\\Inner").c_str(), nullptr);
  TempDir out(L"pwtaskbar");
  const std::wstring target = out / L"Projects menu.lnk";
  std::string failure;
  ASSERT_EQ(MakeThroughTheProgram(folder.path, target, failure), target) << failure;
  ASSERT_EQ(FindWindowW(L"PathwickTrayIcon", nullptr), nullptr) << "the program that made it has ended";

  // The shell may give no handle of the process it starts for a shortcut:
  // every Pathwick.exe that was not running before the start is ended after.
  struct Started {
    std::vector<DWORD> before = PathwickProcesses();
    ~Started() {
      for (DWORD pid : PathwickProcesses()) {
        if (std::find(before.begin(), before.end(), pid) != before.end()) continue;
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
          TerminateProcess(process, 1);
          WaitForSingleObject(process, 5000);
          CloseHandle(process);
        }
      }
    }
  } started;
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  run.lpFile = target.c_str();
  run.nShow = SW_SHOWNORMAL;
  ASSERT_TRUE(ShellExecuteExW(&run)) << GetLastError();
  if (run.hProcess) CloseHandle(run.hProcess);
  HWND tray = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (tray = FindWindowW(L"PathwickTrayIcon", nullptr)) != nullptr; }, 10000));
  DWORD thread = GetWindowThreadProcessId(tray, nullptr);
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(thread).size() == 1; }, 10000)) << "the folder's menu pops up";
  HWND menu = OpenPopupMenus(thread).front();
  ASSERT_TRUE(WaitPainted(menu));
  PostKey(menu, VK_DOWN);   // Alpha, its first entry
  PostKey(menu, VK_RIGHT);  // opens it
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(thread).size() == 2; }, 10000)) << "Alpha's submenu opens";
  SaveScreenshot(L"program_taskbar_menu_started");
  for (HWND popup : OpenPopupMenus(thread)) PostKey(popup, VK_ESCAPE);
}

}  // namespace
