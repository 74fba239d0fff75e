// End to end in Pathwick.exe: a command chosen in an item's context menu (the
// Apps key on a highlighted entry of the tray menu, then the command's access
// key) acts on the item's own file, and its window opens once every menu has
// closed, in front, where it answers the first click. Menus of another
// process cannot be read under Wine: what is seen is the popup windows, the
// dialogs and their controls.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/helpers.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

std::wstring FolderPath(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

bool WriteBytesTo(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok =
      ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(h);
  return ok;
}

bool FileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Files made for a test, removed with the object.
struct MadeFiles {
  std::vector<std::wstring> paths;
  bool Make(const std::wstring& path, const std::string& bytes) {
    paths.push_back(path);
    return WriteBytesTo(path, bytes);
  }
  ~MadeFiles() {
    for (const std::wstring& path : paths) DeleteFileW(path.c_str());
  }
};

void PostKey(HWND popup, UINT vk) {
  PostMessageW(popup, WM_KEYDOWN, vk, 1);
  PostMessageW(popup, WM_KEYUP, vk, 0xC0000001);
}

// A control's text asked of the control itself: an edit control of another
// process keeps its text where GetWindowText does not look.
BOOL CALLBACK CollectText(HWND w, LPARAM lp) {
  wchar_t text[512] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &length);
  reinterpret_cast<std::vector<std::wstring>*>(lp)->push_back(text);
  return TRUE;
}

std::string Joined(const std::vector<std::wstring>& texts) {
  std::wstring all;
  for (const std::wstring& t : texts) all += L"[" + t + L"]";
  return ui::ToUtf8(all);
}

std::vector<std::wstring> ControlTexts(HWND window) {
  std::vector<std::wstring> texts;
  EnumChildWindows(window, &CollectText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

bool Has(const std::vector<std::wstring>& texts, const std::wstring& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Pathwick.exe with its tray menu popped up as a click on the icon pops it.
struct Program {
  Program() : app(PathwickExe()) {
    HWND tray = nullptr;
    if (!WaitFor([&] { return (tray = app.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 10000)) return;
    if (!WaitHandled(tray)) return;  // start-up has run to the message loop
    ui_thread = GetWindowThreadProcessId(tray, nullptr);
    SetCursorPos(60, 60);
    PostMessageW(tray, WM_USER + 1, 0, WM_LBUTTONUP);
    if (WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 1; }, 5000)) root = OpenPopupMenus(ui_thread).front();
  }
  // The innermost popup window once count are open; null when they do not come.
  HWND Popups(size_t count) const {
    if (!WaitFor([&] { return OpenPopupMenus(ui_thread).size() == count; }, 10000)) return nullptr;
    std::vector<HWND> popups = OpenPopupMenus(ui_thread);
    if (popups.size() != count || !WaitPainted(popups.back())) return nullptr;  // filled and painted
    popups = OpenPopupMenus(ui_thread);
    return popups.size() == count ? popups.back() : nullptr;
  }
  // From the highlighted entry of popup: the Apps key, then the access key
  // of a command of the item's menu.
  void ChooseCommand(HWND popup, wchar_t access_key, size_t open_before) const {
    PostKey(popup, VK_APPS);
    if (HWND menu = Popups(open_before + 1)) PostMessageW(menu, WM_CHAR, access_key, 1);
  }
  // The dialog the command opened, with what was on screen when it came.
  struct Seen {
    HWND dialog = nullptr;
    size_t popups = 0;
    bool foreground = false;
  };
  Seen WaitForDialog() const {
    Seen seen;
    WaitFor([&] { return (seen.dialog = app.FindWindowOfClass(L"#32770", true)) != nullptr; }, 10000);
    if (!seen.dialog) return seen;
    seen.popups = OpenPopupMenus(ui_thread).size();
    seen.foreground = GetForegroundWindow() == seen.dialog;
    return seen;
  }
  ChildProcess app;
  DWORD ui_thread = 0;
  HWND root = nullptr;
};

}  // namespace

// Delete on a file of a desktop folder: the shell's confirmation comes after
// the menus have gone, in front, and the first click on its Yes deletes.
TEST(ProgramItemCommands, DeleteConfirmationComesInFrontAndTakesTheFirstClick) {
  const std::wstring desktop = FolderPath(CSIDL_DESKTOPDIRECTORY);
  EmptyFolder(desktop);
  const std::wstring folder = desktop + L"\\zz pw delete fixture";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  struct Cleanup {
    std::wstring path;
    ~Cleanup() { RemoveTree(path); }
  } cleanup{folder};
  const std::wstring doomed = folder + L"\\doomed.txt";
  ASSERT_TRUE(WriteBytesTo(doomed, "bye"));

  Program program;
  ASSERT_NE(program.root, nullptr) << "the tray menu pops up";
  PostKey(program.root, VK_DOWN);   // the fixture folder, at the top
  PostKey(program.root, VK_RIGHT);  // opens it
  HWND sub = program.Popups(2);
  ASSERT_NE(sub, nullptr) << "the folder's submenu opens";
  PostKey(sub, VK_DOWN);  // its one file
  program.ChooseCommand(sub, L'd', 2);
  Program::Seen seen = program.WaitForDialog();
  ASSERT_NE(seen.dialog, nullptr) << "the shell asks before it deletes";
  SaveScreenshot(L"program_delete_confirmation");
  EXPECT_EQ(seen.popups, 0u) << "no menu is on screen any more";
  EXPECT_TRUE(seen.foreground) << "the confirmation is in front";
  HWND yes = GetDlgItem(seen.dialog, IDYES);
  if (!yes) yes = GetDlgItem(seen.dialog, IDOK);
  ASSERT_NE(yes, nullptr);
  ClickAt(yes);
  EXPECT_TRUE(WaitFor([&] { return !FileThere(doomed); }, 5000)) << "the first click on Yes deleted the file";
  EXPECT_TRUE(program.app.Running());
}

// Documents (a top-level item, opened by typing its first letter) holds
// alpha.txt and the desktop another alpha.txt: Properties shows the item's
// own file, in front of everything.
TEST(ProgramItemCommands, PropertiesOfADocumentsFileShowThatFile) {
  const std::wstring documents = FolderPath(CSIDL_PERSONAL), desktop = FolderPath(CSIDL_DESKTOPDIRECTORY);
  EmptyFolder(desktop);
  MadeFiles files;
  ASSERT_TRUE(files.Make(documents + L"\\alpha.txt", "twenty-one bytes here"));
  ASSERT_TRUE(files.Make(desktop + L"\\alpha.txt", "six b."));

  Program program;
  ASSERT_NE(program.root, nullptr) << "the tray menu pops up";
  PostMessageW(program.root, WM_CHAR, L'd', 1);  // Documents, the one top-level item starting with D
  HWND sub = program.Popups(2);
  ASSERT_NE(sub, nullptr) << "Documents opens";
  PostKey(sub, VK_DOWN);  // its one file
  program.ChooseCommand(sub, L'p', 2);
  Program::Seen seen = program.WaitForDialog();
  ASSERT_NE(seen.dialog, nullptr) << "the Properties dialog opens";
  std::vector<std::wstring> texts;
  WaitFor(
      [&] {
        texts = ControlTexts(seen.dialog);
        return Has(texts, L"alpha.txt");
      },
      5000);
  SaveScreenshot(L"program_properties_of_documents_file");
  EXPECT_TRUE(Has(texts, documents)) << "its location is Documents: " << Joined(texts);
  EXPECT_FALSE(Has(texts, desktop)) << "not the desktop";
  EXPECT_TRUE(Has(texts, L"21 bytes")) << "the size of the item's own file";
  EXPECT_EQ(seen.popups, 0u) << "no menu is on screen any more";
  EXPECT_TRUE(seen.foreground) << "the dialog is in front";
  PostMessageW(seen.dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(seen.dialog); }, 5000));
  EXPECT_TRUE(program.app.Running());
}
