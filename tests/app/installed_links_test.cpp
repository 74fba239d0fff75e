// End to end in a copy of Pathwick.exe installed in Program Files: its links
// folder is in the user's roaming application data, made at its start (none
// is made beside the executable), the About page names it and opens it in a
// window of the shell's, and the Links submenu lists a link put there.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "app/SingleInstance.h"
#include "support/helpers.h"
#include "ui/Com.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  ui::CoTaskMem<wchar_t> path;
  if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, path.put())) || !path) return {};
  return path.get();
}

// "C:\Program Files" also for a 32-bit test, whose own Program Files folder
// is the x86 one.
std::wstring ProgramFilesFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(L"ProgramW6432", path, MAX_PATH);
  if (n && n < MAX_PATH) return path;
  return KnownFolder(FOLDERID_ProgramFiles);
}

bool IsDirectory(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The shell's "open" of a folder runs just this command while the object
// lives: Wine's prefix has no command for it, and a DDE conversation that
// Wine's explorer does not answer. What was there is put back at the end.
class FolderOpenCommand {
 public:
  explicit FolderOpenCommand(const std::wstring& command) {
    HKEY open = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kOpen, 0, KEY_READ, &open) == ERROR_SUCCESS) {
      HKEY saved = nullptr;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, kSaved, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &saved, nullptr) ==
          ERROR_SUCCESS) {
        had_ = RegCopyTreeW(open, nullptr, saved) == ERROR_SUCCESS;
        RegCloseKey(saved);
      }
      RegCloseKey(open);
      if (!had_) return;
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, kOpen);
    }
    set_ = RegSetKeyValueW(HKEY_LOCAL_MACHINE, kOpen, L"command", REG_SZ, command.c_str(),
                           static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  ~FolderOpenCommand() {
    if (!set_) return;
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kOpen);
    if (!had_) return;
    HKEY open = nullptr, saved = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kOpen, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &open, nullptr) ==
        ERROR_SUCCESS) {
      if (RegOpenKeyExW(HKEY_CURRENT_USER, kSaved, 0, KEY_READ, &saved) == ERROR_SUCCESS) {
        RegCopyTreeW(saved, nullptr, open);
        RegCloseKey(saved);
      }
      RegCloseKey(open);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kSaved);
  }
  FolderOpenCommand(const FolderOpenCommand&) = delete;
  FolderOpenCommand& operator=(const FolderOpenCommand&) = delete;
  bool Set() const { return set_; }

 private:
  static constexpr const wchar_t* kOpen = L"Software\\Classes\\Folder\\shell\\open";
  static constexpr const wchar_t* kSaved = L"Software\\Pathwick tests\\Folder open";
  bool had_ = false, set_ = false;
};

// The visible windows of the shell's file windows (Wine's explorer) titled
// title.
std::vector<HWND> ExplorerWindows(const std::wstring& title) {
  std::vector<HWND> found;
  for (HWND w : WindowsTitled(title))
    if (ClassName(w) == L"ExplorerWClass" && WindowText(w) == title) found.push_back(w);
  return found;
}

void Key(HWND popup, UINT vk) {
  PostMessageW(popup, WM_KEYDOWN, vk, 1);
  PostMessageW(popup, WM_KEYUP, vk, 0xC0000001);
  WaitHandled(popup);
}

// The child window of parent (at any depth) of the given class and text.
struct ChildSearch {
  const std::wstring &class_name, &text;
  HWND found;
};

BOOL CALLBACK MatchChild(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<ChildSearch*>(p);
  if (ClassName(w) == s->class_name && WindowText(w) == s->text) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

HWND ChildWithText(HWND parent, const std::wstring& class_name, const std::wstring& text) {
  ChildSearch search{class_name, text, nullptr};
  EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The copy in "<Program Files>\Pathwick" (and the application data's
// Pathwick folder) made afresh, both removed at the end.
class InstalledLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(install_.empty());
    ASSERT_FALSE(app_data_.empty());
    RemoveTree(install_);
    RemoveTree(app_data_ + L"\\Pathwick");
    ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr)) << ui::ToUtf8(install_);
    ASSERT_TRUE(CopyFileW(PathwickExe().c_str(), exe_.c_str(), FALSE));
  }
  void TearDown() override {
    app_.reset();
    for (const std::wstring& title : titles_) EXPECT_TRUE(CloseWindowsTitled(title)) << ui::ToUtf8(title);
    // The folder's window, also one that came late.
    if (explorer_opened_ || !ExplorerWindows(L"Links").empty()) {
      for (HWND w : ExplorerWindows(L"Links")) PostMessageW(w, WM_CLOSE, 0, 0);
      EXPECT_TRUE(WaitFor([&] { return ExplorerWindows(L"Links").empty(); }, 5000)) << "the folder's window closes";
    }
    RemoveTree(install_);
    RemoveTree(app_data_ + L"\\Pathwick");
  }
  void Start() {
    app_ = std::make_unique<ChildProcess>(exe_);
    ASSERT_TRUE(WaitFor([&] { return (tray_ = app_->FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000));
    ASSERT_TRUE(WaitHandled(tray_)) << "start-up has run to the message loop";
    ui_thread_ = GetWindowThreadProcessId(tray_, nullptr);
  }
  void Stop() {
    ASSERT_TRUE(app_);
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(app_->FindWindowOfClass(L"PathwickForm"), app::HandOverMessage(),
                        static_cast<WPARAM>(app::Action::Exit), 0, SMTO_ABORTIFHUNG, 5000, &answer);
    EXPECT_TRUE(app_->WaitExit(10000)) << "the program ends";
    app_.reset();
  }
  // The settings window on its About page, as the tab's selection by
  // keyboard gives it.
  HWND ShowAboutPage() {
    HWND form = app_->FindWindowOfClass(L"PathwickForm");
    DWORD_PTR answer = 0;
    if (!form || !SendMessageTimeoutW(form, app::HandOverMessage(), static_cast<WPARAM>(app::Action::Settings), 0,
                                      SMTO_ABORTIFHUNG, 5000, &answer))
      return nullptr;
    if (!WaitFor([&] { return IsWindowVisible(form) != FALSE; }, 10000)) return nullptr;
    HWND tabs = nullptr;
    if (!WaitFor([&] { return (tabs = ChildWithText(form, L"SysTabControl32", L"")) != nullptr; }, 5000))
      return nullptr;
    SendMessageW(tabs, TCM_SETCURFOCUS, 2, 0);  // "About", the third tab
    return form;
  }

  const std::wstring install_ = ProgramFilesFolder() + L"\\Pathwick";
  const std::wstring exe_ = install_ + L"\\Pathwick.exe";
  const std::wstring app_data_ = KnownFolder(FOLDERID_RoamingAppData);
  const std::wstring links_ = app_data_ + L"\\Pathwick\\Links";
  std::unique_ptr<ChildProcess> app_;
  HWND tray_ = nullptr;
  DWORD ui_thread_ = 0;
  std::vector<std::wstring> titles_;
  bool explorer_opened_ = false;
  TempDir fixture_{L"pw installed links"};
  static constexpr wchar_t kTitle[] = L"in the application data by pathwick.txt";
};

TEST_F(InstalledLinksTest, TheLinksFolderIsInTheApplicationDataShownOnTheAboutPageAndOpenedFromThere) {
  Start();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(IsDirectory(links_)) << "made at the start: " << ui::ToUtf8(links_);
  EXPECT_FALSE(IsDirectory(install_ + L"\\Links")) << "nothing is made beside the executable";

  // The About page names the folder beside its caption.
  FolderOpenCommand command(L"\"C:\\windows\\explorer.exe\" \"%1\"");
  ASSERT_TRUE(command.Set());
  HWND form = ShowAboutPage();
  ASSERT_NE(form, nullptr) << "the settings window shows";
  ASSERT_NE(ChildWithText(form, L"Static", L"Links folder:"), nullptr);
  HWND folder = ChildWithText(form, L"Static", links_);
  ASSERT_NE(folder, nullptr) << "the page shows " << ui::ToUtf8(links_);
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(folder) != FALSE; }, 5000)) << "on the About page, on screen";

  // A click on it: the shell shows the folder in a window of its own.
  ASSERT_TRUE(ExplorerWindows(L"Links").empty());
  PostMessageW(folder, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageW(folder, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  explorer_opened_ = WaitFor([&] { return !ExplorerWindows(L"Links").empty(); }, 10000);
  EXPECT_TRUE(explorer_opened_) << "the folder's window opens";
  EXPECT_TRUE(WaitHandled(form));
  EXPECT_EQ(app_->FindWindowOfClass(L"#32770", true), nullptr) << "no error box";

  // A link put there is in the Links submenu of the next start: chosen, it
  // starts its target.
  Stop();
  ASSERT_TRUE(WriteShortcut(links_ + L"\\Notes.lnk", fixture_.MakeFile(kTitle, "text")));
  titles_.push_back(kTitle);
  Start();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(IsDirectory(install_ + L"\\Links")) << "the application data's folder is kept";
  SetCursorPos(60, 60);
  PostMessageW(tray_, WM_USER + 1, 0, WM_LBUTTONUP);
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread_).size() == 1; }, 5000)) << "the tray menu pops up";
  HWND root = OpenPopupMenus(ui_thread_).front();
  ASSERT_TRUE(WaitPainted(root));
  for (int i = 0; i < 3; ++i) Key(root, VK_UP);  // Exit, Settings, then "Links"
  Key(root, VK_RIGHT);
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread_).size() == 2; }, 5000)) << "Links has its submenu";
  HWND links = nullptr;
  for (HWND p : OpenPopupMenus(ui_thread_))
    if (p != root) links = p;
  ASSERT_NE(links, nullptr);
  EXPECT_TRUE(WaitPainted(links));
  Key(links, VK_DOWN);  // "Notes", its one entry
  Key(links, VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread_).empty(); }, 5000)) << "the menu closes";
  EXPECT_TRUE(WaitFor([&] { return !WindowsTitled(kTitle).empty(); }, 10000)) << "Notepad shows the link's target";
  EXPECT_EQ(app_->FindWindowOfClass(L"#32770", true), nullptr) << "no error box";
}

}  // namespace
