// "/menu <folder>" end to end in Pathwick.exe: the start that asks hands the
// folder to the running copy (or becomes it), which pops that folder's menu;
// its entries cascade and run; its tail holds "Open folder" and "Settings";
// a folder that cannot be shown is refused by the start that asked, by name,
// with exit code 2, the running copy unaffected; a second request replaces
// the menu open, and a flood of starts ends with one menu. Menus of another
// process cannot be read under Wine: what is seen is the popup windows, what
// the chosen entries run, and the command line's parse in this process.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/SingleInstance.h"
#include "support/helpers.h"
#include "support/hung_folders.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

void PostKey(HWND popup, UINT vk) {
  PostMessageW(popup, WM_KEYDOWN, vk, 1);
  PostMessageW(popup, WM_KEYUP, vk, 0xC0000001);
}

BOOL CALLBACK CollectText(HWND child, LPARAM lp) {
  *reinterpret_cast<std::wstring*>(lp) += WindowText(child) + L"\n";
  return TRUE;
}
std::wstring BoxText(HWND box) {
  std::wstring text;
  EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
  return text;
}

std::wstring DocumentsDir() {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// A folder whose first entry is the subfolder "000 sub" holding "inner
// <tag>.txt", and whose first file is "top <tag>.txt": a menu of it cascades
// into the subfolder, and running its first file names the folder.
struct MenuFixture {
  MenuFixture(const std::wstring& folder, const std::wstring& tag) : path(folder), tag(tag) {
    CreateDirectoryW(path.c_str(), nullptr);
    CreateDirectoryW(Sub().c_str(), nullptr);
    made = Touch(Sub() + L"\\" + Inner()) && Touch(path + L"\\" + Top());
  }
  ~MenuFixture() {
    RemoveTree(Sub());
    DeleteFileW((path + L"\\" + Top()).c_str());
  }
  MenuFixture(const MenuFixture&) = delete;
  MenuFixture& operator=(const MenuFixture&) = delete;
  static bool Touch(const std::wstring& file) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }
  std::wstring Sub() const { return path + L"\\000 sub"; }
  std::wstring Inner() const { return L"inner " + tag + L".txt"; }
  std::wstring Top() const { return L"top " + tag + L".txt"; }
  std::wstring path, tag;
  bool made = false;
};

// The running copy: Pathwick.exe, in the tray.
class FolderMenuProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCursorPos(300, 300); }
  void TearDown() override {
    if (app_) CloseMenus();
    app_.reset();
    SetCursorPos(60, 60);
  }
  bool Start(const std::wstring& args = L"") {
    app_ = std::make_unique<ChildProcess>(PathwickExe(), args);
    if (!WaitFor([&] { return Tray() != nullptr; }, 15000) || !WaitHandled(Tray())) return false;
    thread_ = GetWindowThreadProcessId(Tray(), nullptr);
    return true;
  }
  HWND Tray() const { return app_->FindWindowOfClass(L"PathwickTrayIcon"); }
  std::vector<HWND> Menus() const { return OpenPopupMenus(thread_); }
  HWND WaitMenu(size_t count = 1) {
    if (!WaitFor([&] { return Menus().size() == count; }, 10000)) return nullptr;
    HWND last = Menus().back();
    return WaitPainted(last) ? last : nullptr;
  }
  bool CloseMenus() {
    return WaitFor(
        [&] {
          for (HWND p : Menus()) PostKey(p, VK_ESCAPE);
          return Menus().empty() && !InMenuLoop(thread_);
        },
        5000);
  }
  // A later start asking for folder's menu; its exit code.
  DWORD Ask(const std::wstring& folder) {
    ChildProcess asker(PathwickExe(), L"/menu " + Quoted(folder));
    if (!asker.WaitExit(10000)) return 0xFFFF;
    return asker.ExitCode();
  }
  bool HasDialog() const { return app_->FindWindowOfClass(L"#32770", true) != nullptr; }
  // Down onto the first entry, Right into it: the submenu that opens.
  HWND CascadeIntoFirst(HWND top) {
    PostKey(top, VK_DOWN);
    PostKey(top, VK_RIGHT);
    return WaitMenu(2);
  }
  // The first entry of a menu chosen; true once a window titled title is up
  // (then closed).
  bool RunFirst(HWND menu, const std::wstring& title) {
    PostKey(menu, VK_DOWN);
    PostKey(menu, VK_RETURN);
    const bool ran = WaitFor([&] { return !WindowsTitled(title).empty(); }, 10000);
    CloseWindowsTitled(title);
    return ran;
  }

  std::unique_ptr<ChildProcess> app_;
  DWORD thread_ = 0;
};

// A path, a shell: name and a parsing name, each asked of the running copy:
// that folder's menu, whose first subfolder cascades and whose file runs
// (the virtual My Computer holds only drives and folders: it cascades).
TEST_F(FolderMenuProgramTest, AFoldersMenuByPathShellNameAndParsingName) {
  TempDir temp(L"pwfmp");
  MenuFixture by_path(temp.Path(), L"path");
  MenuFixture in_documents(DocumentsDir(), L"documents");
  ASSERT_TRUE(by_path.made && in_documents.made);
  struct Case {
    const char* name;
    std::wstring folder;
    const MenuFixture* fixture;  // null: cascade only
  } cases[] = {
      {"a full path", temp.Path(), &by_path},
      {"a shell: name", L"shell:Personal", &in_documents},
      {"a parsing name", L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", nullptr},
  };
  ASSERT_TRUE(Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ask(c.folder), 0u) << "the start that asked hands over and ends";
    HWND top = WaitMenu();
    ASSERT_NE(top, nullptr) << "the folder's menu pops up";
    HWND sub = CascadeIntoFirst(top);
    ASSERT_NE(sub, nullptr) << "its first entry cascades";
    if (c.fixture) {
      // The cascaded subfolder's one file, then the folder's own file.
      EXPECT_TRUE(RunFirst(sub, c.fixture->Inner())) << "Enter runs the subfolder's file";
      ASSERT_TRUE(WaitFor([&] { return Menus().empty(); }, 5000)) << "choosing a file closes the menu";
    } else {
      ASSERT_TRUE(CloseMenus());
    }
    EXPECT_FALSE(HasDialog()) << "no error box";
  }
  EXPECT_TRUE(app_->Running());
}

// With none running, the start becomes the running copy and pops the menu;
// the tail's last entry is "Settings" (below it nothing: no Exit), which
// shows the settings window; the entry above it opens nothing of the menu.
TEST_F(FolderMenuProgramTest, TheFirstStartShowsTheMenuWhoseLastEntryIsSettings) {
  TempDir temp(L"pwfmp");
  MenuFixture fixture(temp.Path(), L"first");
  ASSERT_TRUE(fixture.made);
  ASSERT_TRUE(Start(L"/menu " + Quoted(temp.Path())));
  HWND top = WaitMenu();
  ASSERT_NE(top, nullptr) << "the first start pops the folder's menu";
  EXPECT_EQ(app_->FindWindowOfClass(L"PathwickForm", true), nullptr) << "no window before Settings";
  PostKey(top, VK_UP);  // with nothing highlighted: the last entry
  PostKey(top, VK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return Menus().empty(); }, 5000));
  HWND shown = nullptr;
  EXPECT_TRUE(WaitFor(
      [&] {
        for (HWND w : app_->Windows(true))
          if (ClassName(w) == L"PathwickForm") shown = w;
        return shown != nullptr;
      },
      5000))
      << "Settings shows the settings window";
  EXPECT_TRUE(app_->Running()) << "and the program goes on: the last entry is not Exit";
}

// "Open folder", above "Settings" and below the separator, runs the default
// action of the folder the menu shows. Wine's shell opens no folder by its
// identifier list (ShellExecuteEx answers "file not found" whatever the
// folders' open command), so under Wine what shows is the program's box that
// names the folder and the shell's answer; elsewhere a window of the folder.
TEST_F(FolderMenuProgramTest, OpenFolderRunsTheFoldersDefaultAction) {
  TempDir temp(L"pwfmp");
  MenuFixture fixture(temp.Path(), L"open");
  ASSERT_TRUE(fixture.made);
  const std::wstring name = temp.Path().substr(temp.Path().find_last_of(L'\\') + 1);
  ASSERT_TRUE(Start());
  EXPECT_EQ(Ask(temp.Path()), 0u);
  HWND top = WaitMenu();
  ASSERT_NE(top, nullptr);
  PostKey(top, VK_UP);  // Settings, the last entry
  PostKey(top, VK_UP);  // Open folder, over it (the separator is passed over)
  PostKey(top, VK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return Menus().empty(); }, 5000));
  HWND box = nullptr;
  EXPECT_TRUE(WaitFor(
      [&] {
        box = app_->FindWindowOfClass(L"#32770", true);
        return (box && BoxText(box).find(L"\"" + name + L"\" cannot be opened") != std::wstring::npos) ||
               !WindowsTitled(name).empty();
      },
      10000))
      << "the folder's default action ran: " << (box ? ui::ToUtf8(BoxText(box)) : std::string("no box"));
  if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
  CloseWindowsTitled(name);
  EXPECT_EQ(app_->FindWindowOfClass(L"PathwickForm", true), nullptr) << "not the settings window";
}

// A folder that is not there, a file, a name the shell does not know, a
// relative path: the start that asked says which and why, ends with exit
// code 2, and the running copy shows nothing.
TEST_F(FolderMenuProgramTest, AFolderThatCannotBeShownIsRefusedByTheStartThatAsked) {
  TempDir temp(L"pwfmp");
  const std::wstring file = temp.MakeFile(L"a file.txt");
  const std::wstring missing = temp.Path() + L"\\no such folder";
  HungFolders hung;
  ASSERT_EQ(hung.Error(), "");
  ASSERT_TRUE(hung.MakeDir(L"share"));
  ASSERT_TRUE(hung.Hang(L"share"));
  const std::wstring hung_share = hung.Served(L"share");
  struct Case {
    const char* name;
    std::wstring folder;
    std::wstring says;
  } cases[] = {
      {"missing", missing, Quoted(missing) + L" does not exist."},
      {"a file", file, Quoted(file) + L" is not a folder."},
      {"unknown shell name", L"shell:NoSuchKnownFolder", L"\"shell:NoSuchKnownFolder\""},
      {"relative", L"Projects\\pw", L"\"Projects\\pw\""},
      {"a folder that never answers", hung_share, Quoted(hung_share) + L" does not answer."},
  };
  ASSERT_TRUE(Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess asker(PathwickExe(), L"/menu " + Quoted(c.folder));
    HWND box = nullptr;
    // A new Wine process on a loaded machine may take many seconds to show.
    ASSERT_TRUE(WaitFor([&] { return (box = asker.FindWindowOfClass(L"#32770", true)) != nullptr; }, 30000));
    const std::wstring text = BoxText(box);
    EXPECT_NE(text.find(c.says), std::wstring::npos) << ui::ToUtf8(text);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(asker.WaitExit(15000));
    EXPECT_EQ(asker.ExitCode(), static_cast<DWORD>(app::kExitRefused));
    ASSERT_TRUE(WaitHandled(Tray()));
    EXPECT_TRUE(Menus().empty()) << "the running copy shows no menu";
    EXPECT_FALSE(HasDialog()) << "nor a box";
  }
  EXPECT_TRUE(app_->Running());
}

// A second request while a folder's menu is open replaces it with its own;
// a flood of starts, all at once, ends with one menu open, and no other
// comes after it.
TEST_F(FolderMenuProgramTest, ALaterRequestReplacesTheMenuAndAFloodShowsOne) {
  TempDir first_dir(L"pwfmp"), second_dir(L"pwfmp");
  MenuFixture first(first_dir.Path(), L"first"), second(second_dir.Path(), L"second");
  ASSERT_TRUE(first.made && second.made);
  ASSERT_TRUE(Start());
  EXPECT_EQ(Ask(first.path), 0u);
  HWND top = WaitMenu();
  ASSERT_NE(top, nullptr);
  ASSERT_NE(CascadeIntoFirst(top), nullptr) << "the first folder's submenu open";
  EXPECT_EQ(Ask(second.path), 0u);
  // The first menu goes (its submenu with it), the second comes.
  HWND replaced = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<HWND> open = Menus();
        replaced = open.size() == 1 ? open.front() : nullptr;
        return replaced && replaced != top && WaitPainted(replaced, 3, 100);
      },
      10000))
      << "one menu, a new one";
  HWND sub = CascadeIntoFirst(replaced);
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(RunFirst(sub, second.Inner())) << "it is the second folder's";
  ASSERT_TRUE(WaitFor([&] { return Menus().empty(); }, 5000));

  // The tray menu asked for over a folder's menu replaces it, and a folder's
  // menu asked for over the tray menu replaces that.
  EXPECT_EQ(Ask(first.path), 0u);
  HWND folder_menu = WaitMenu();
  ASSERT_NE(folder_menu, nullptr);
  {
    ChildProcess tray_asker(PathwickExe(), L"/menu");
    EXPECT_TRUE(tray_asker.WaitExit(10000));
  }
  HWND tray_menu = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<HWND> open = Menus();
        tray_menu = open.size() == 1 && open.front() != folder_menu ? open.front() : nullptr;
        return tray_menu && WaitHandled(Tray()) && Menus() == open;
      },
      10000))
      << "the tray menu in the folder menu's place";
  // The icon clicked over a folder's menu: the tray menu in its place.
  ASSERT_TRUE(CloseMenus());
  EXPECT_EQ(Ask(first.path), 0u);
  HWND under_click = WaitMenu();
  ASSERT_NE(under_click, nullptr);
  PostMessageW(Tray(), WM_USER + 1, MAKEWPARAM(300, 300), MAKELPARAM(WM_LBUTTONUP, 0));
  PostMessageW(Tray(), WM_USER + 1, MAKEWPARAM(300, 300), MAKELPARAM(NIN_SELECT, 0));
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<HWND> open = Menus();
        tray_menu = open.size() == 1 && open.front() != under_click ? open.front() : nullptr;
        return tray_menu && WaitHandled(Tray()) && Menus() == open;
      },
      10000))
      << "one menu, the tray menu, after a click on the icon: " << Menus().size();
  EXPECT_EQ(Ask(second.path), 0u);
  HWND again = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<HWND> open = Menus();
        again = open.size() == 1 && open.front() != tray_menu ? open.front() : nullptr;
        return again && WaitHandled(Tray()) && Menus() == open;
      },
      10000))
      << "the folder's menu in the tray menu's place";
  HWND again_sub = CascadeIntoFirst(again);
  ASSERT_NE(again_sub, nullptr);
  EXPECT_TRUE(RunFirst(again_sub, second.Inner())) << "it is the second folder's";
  ASSERT_TRUE(WaitFor([&] { return Menus().empty(); }, 5000));

  // The flood: every start under way before the first has ended.
  std::vector<PROCESS_INFORMATION> starts;
  for (int i = 0; i < 8; ++i) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring cmd = Quoted(PathwickExe()) + L" /menu " + Quoted(first.path);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(PathwickExe().c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    starts.push_back(pi);
  }
  for (PROCESS_INFORMATION& pi : starts) {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 15000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u) << "each start handed over";
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  // Once the program has handled what the flood handed it, one menu is
  // open, drawn, and stays the one it is.
  HWND last = nullptr;
  EXPECT_TRUE(WaitFor(
      [&] {
        if (!WaitHandled(Tray())) return false;
        const std::vector<HWND> open = Menus();
        if (open.size() != 1 || !WaitPainted(open.front(), 3, 100) || !WaitHandled(Tray())) return false;
        const bool same = Menus() == open;
        last = open.front();
        return same;
      },
      10000))
      << "popups: " << Menus().size();
  ASSERT_NE(last, nullptr) << "a menu is open";
  PostKey(last, VK_ESCAPE);
  ASSERT_TRUE(WaitFor([&] { return Menus().empty(); }, 5000));
  // Whatever the flood left queued has run by the time the program answers.
  ASSERT_TRUE(WaitHandled(Tray()));
  ASSERT_TRUE(WaitHandled(Tray()));
  EXPECT_TRUE(Menus().empty()) << "no menu queued behind the one shown";
  EXPECT_FALSE(HasDialog());
  EXPECT_TRUE(app_->Running());
}

// The command line: "/menu" takes a folder in a form the running copy can
// resolve on its own, and refuses a relative path or more, naming what it
// refused and listing the switches.
TEST(FolderMenuCommandLineTest, FolderFormsAndRefusals) {
  struct Case {
    std::vector<std::wstring> args;
    bool refused;
  } cases[] = {
      {{L"/menu", L"C:\\Users\\me\\Projects"}, false},
      {{L"-MENU", L"z:/tmp"}, false},
      {{L"/menu", L"\\\\server\\share\\x"}, false},
      {{L"/menu", L"shell:Downloads"}, false},
      {{L"/menu", L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"}, false},
      {{L"/menu", L"Projects"}, true},
      {{L"/menu", L"..\\Projects"}, true},
      {{L"/menu", L"C:Projects"}, true},
      {{L"/menu", L"\\Projects"}, true},
      {{L"/menu", L""}, true},
      {{L"/menu", L"shell:"}, true},
      {{L"/settings", L"C:\\x"}, true},
      {{L"/menu", L"C:\\x", L"C:\\y"}, true},
  };
  for (const Case& c : cases) {
    std::wstring all;
    for (const auto& a : c.args) all += (all.empty() ? L"" : L" ") + a;
    SCOPED_TRACE(ui::ToUtf8(all));
    const app::CommandLine parsed = app::ParseArguments(c.args);
    EXPECT_EQ(parsed.error.empty(), !c.refused) << ui::ToUtf8(parsed.error);
    if (!c.refused) {
      EXPECT_EQ(parsed.action, app::Action::FolderMenu);
      EXPECT_EQ(parsed.folder, c.args[1]);
      continue;
    }
    EXPECT_NE(parsed.error.find(L"\"" + all + L"\""), std::wstring::npos) << ui::ToUtf8(parsed.error);
    EXPECT_NE(parsed.error.find(L"/menu <folder>\t"), std::wstring::npos) << ui::ToUtf8(parsed.error);
  }
}

}  // namespace
