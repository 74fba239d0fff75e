// End to end in Pathwick.exe: the tray menu pops up on the icon's callback,
// keyboard input opens a fixture folder on the desktop (a top-level item),
// whose submenu is filled at that moment, and choosing a file closes the
// menu without an error box. Menus of another process cannot be read under
// Wine, so what is seen is the popup windows and the screenshots.
#include <windows.h>
#include <shlobj.h>
#include <commctrl.h>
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

// A folder on the desktop, removed with the object. It is the first root item
// only as the desktop's last child: what other tests left there goes first.
struct DesktopFixture {
  explicit DesktopFixture(const std::wstring& name) : path(DesktopDir() + L"\\" + name) {
    EmptyFolder(DesktopDir());
    made = CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
  }
  ~DesktopFixture() { RemoveTree(path); }
  DesktopFixture(const DesktopFixture&) = delete;
  DesktopFixture& operator=(const DesktopFixture&) = delete;
  bool MakeFile(const std::wstring& name) const {
    HANDLE h = CreateFileW((path + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }
  std::wstring path;
  bool made = false;
};

// Pathwick.exe started and its tray menu popped up at (60, 60) as a click on
// the icon pops it; root is null when it did not come.
struct ProgramWithTrayMenu {
  ProgramWithTrayMenu() : app(PathwickExe()) {
    HWND tray = nullptr;
    if (!WaitFor([&] { return (tray = app.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 10000)) return;
    if (!WaitHandled(tray)) return;  // start-up has run to the message loop
    ui_thread = GetWindowThreadProcessId(tray, nullptr);
    SetCursorPos(60, 60);
    PostMessageW(tray, WM_USER + 1, 0, WM_LBUTTONUP);
    if (WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 1; }, 5000)) root = OpenPopupMenus(ui_thread).front();
  }
  ChildProcess app;
  DWORD ui_thread = 0;
  HWND root = nullptr;
};

}  // namespace

TEST(ProgramMenu, TrayMenuOpensAFixtureFolderAndChoosesAFile) {
  DesktopFixture fixture(L"zz pw menu fixture");
  ASSERT_TRUE(fixture.made);
  for (int i = 1; i <= 60; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"doc%03d.txt", i);
    ASSERT_TRUE(fixture.MakeFile(name));
  }

  ProgramWithTrayMenu program;
  ChildProcess& app = program.app;
  const DWORD ui_thread = program.ui_thread;
  HWND root_popup = program.root;
  ASSERT_NE(root_popup, nullptr) << "the tray menu pops up";
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), back = GetSysColor(COLOR_MENU);
  EXPECT_TRUE(WaitFor([&] { return MenuTextRows(root_popup, text, back) >= 30; }, 5000))
      << "the items' text on the menu colour; rows: " << MenuTextRows(root_popup, text, back);
  EXPECT_FALSE(SaveScreenshot(L"program_tray_menu").empty());

  PostKey(root_popup, VK_DOWN);   // the fixture folder, at the top
  PostKey(root_popup, VK_RIGHT);  // opens it: filled now
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 2; }, 5000)) << "the folder's submenu opens";
  // 60 files do not fit: MaxItems - 1 entries (the last "There is more..."),
  // which is most of the screen's height (once the read has ended: a busy
  // machine may show "Reading..." first).
  HWND sub_popup = nullptr;
  RECT sub{};
  EXPECT_TRUE(WaitFor(
      [&] {
        for (HWND p : OpenPopupMenus(ui_thread))
          if (p != root_popup) sub_popup = p;
        return sub_popup && GetWindowRect(sub_popup, &sub) &&
               sub.bottom - sub.top > GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
      },
      20000));
  // Its entries drawn: rows of text on the menu colour.
  EXPECT_TRUE(WaitFor([&] { return MenuTextRows(sub_popup, text, back) >= 100; }, 5000))
      << "text rows of the many entries: " << MenuTextRows(sub_popup, text, back);
  const ScreenPixels before(ScreenRect(sub_popup));
  PostKey(sub_popup, VK_DOWN);
  // An entry highlighted, in another place than before (a submenu opened
  // from the keyboard may show its first entry highlighted already).
  auto moved = [&] {
    const ScreenPixels now(ScreenRect(sub_popup));
    return now.CountNear(GetSysColor(COLOR_HIGHLIGHT), 8) > 100 && now.CountDiffering(before) > 100;
  };
  EXPECT_TRUE(WaitFor(moved, 5000)) << Described(ScreenRect(sub_popup));
  EXPECT_FALSE(SaveScreenshot(L"program_fixture_submenu").empty());

  PostKey(sub_popup, VK_UP);  // the first entry, a file
  PostKey(sub_popup, VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).empty(); }, 5000)) << "choosing a file closes the menu";
  // The chosen file opened in its program, which must not outlive the test.
  EXPECT_TRUE(WaitFor([] { return !WindowsTitled(L"doc001.txt").empty(); }, 10000));
  EXPECT_FALSE(HasDialog(app)) << "no error box";
  EXPECT_TRUE(app.Running());
  EXPECT_TRUE(CloseWindowsTitled(L"doc001.txt"));
}

// Type-ahead in a folder of 2,000 files, in the program: "f15" matches
// nothing of the first portion (f1, f10, f100, f1000...), so one
// continuation opens beside it (not the 50 portions in between) with the
// first match highlighted, and Enter runs that file.
TEST(ProgramMenu, TypingInABigFolderOpensOneContinuationAtTheFirstMatch) {
  DesktopFixture fixture(L"zz pw big fixture");
  ASSERT_TRUE(fixture.made);
  for (int i = 1; i <= 2000; ++i) ASSERT_TRUE(fixture.MakeFile(L"f" + std::to_wstring(i) + L".txt"));

  ProgramWithTrayMenu program;
  ChildProcess& app = program.app;
  const DWORD ui_thread = program.ui_thread;
  HWND root_popup = program.root;
  ASSERT_NE(root_popup, nullptr) << "the tray menu pops up";
  PostKey(root_popup, VK_DOWN);   // the fixture folder, at the top
  PostKey(root_popup, VK_RIGHT);  // opens it
  // Filled once its read has ended (a busy machine may show "Reading..."
  // first): a portion of 2,000 files is most of the screen's height.
  HWND sub_popup = nullptr;
  auto filled = [&] {
    sub_popup = nullptr;
    for (HWND p : OpenPopupMenus(ui_thread)) {
      RECT r{};
      GetWindowRect(p, &r);
      if (p != root_popup && r.bottom - r.top > GetSystemMetrics(SM_CYSCREEN) / 2) sub_popup = p;
    }
    return OpenPopupMenus(ui_thread).size() == 2 && sub_popup;
  };
  ASSERT_TRUE(WaitFor(filled, 20000)) << "the folder's submenu opens with its first portion";
  ASSERT_TRUE(WaitPainted(sub_popup));
  // A key at a time, as typed (well within the second a prefix lasts).
  for (wchar_t c : std::wstring(L"f15")) {
    PostMessageW(sub_popup, WM_CHAR, c, 1);
    WaitHandled(sub_popup);
  }
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 3; }, 5000)) << "one continuation opens";
  // Time for more continuations to open, if they did: they must not.
  PumpMessages(500);
  EXPECT_EQ(OpenPopupMenus(ui_thread).size(), 3u) << "and no more";
  HWND jump_popup = nullptr;
  for (HWND p : OpenPopupMenus(ui_thread))
    if (p != root_popup && p != sub_popup) jump_popup = p;
  ASSERT_NE(jump_popup, nullptr);
  // The continuation drawn, its first match highlighted.
  EXPECT_TRUE(WaitFor(
      [&] { return ScreenPixels(ScreenRect(jump_popup)).CountNear(GetSysColor(COLOR_HIGHLIGHT), 8) > 100; }, 5000));
  EXPECT_FALSE(SaveScreenshot(L"program_type_ahead_jump").empty());
  PostKey(jump_popup, VK_RETURN);  // the highlighted entry: the first match
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).empty(); }, 5000)) << "choosing a file closes the menu";
  EXPECT_TRUE(WaitFor([] { return !WindowsTitled(L"f15.txt").empty(); }, 10000)) << "f15.txt runs";
  EXPECT_TRUE(CloseWindowsTitled(L"f15.txt"));
  EXPECT_FALSE(HasDialog(app)) << "no error box";
}

namespace {

bool WriteLinkFile(const std::wstring& file, const std::wstring& target) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return false;
  link->SetPath(target.c_str());
  IPersistFile* persist = nullptr;
  bool saved = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
               SUCCEEDED(persist->Save(file.c_str(), TRUE));
  if (persist) persist->Release();
  link->Release();
  return saved;
}

// Copies of a good link under device names: only the verbatim path form
// makes such a file.
bool PlantDeviceLinks(const std::wstring& dir, const std::wstring& good) {
  for (const wchar_t* name : {L"COM1.lnk", L"lpt9.LNK", L"con.lnk", L"nul.lnk"})
    if (!CopyFileW(good.c_str(), (L"\\\\?\\" + dir + L"\\" + name).c_str(), FALSE)) return false;
  return true;
}

BOOL CALLBACK FindListViewChild(HWND hwnd, LPARAM lp) {
  if (ClassName(hwnd) == L"SysListView32") {
    *reinterpret_cast<HWND*>(lp) = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// Links and desktop items named like devices, present when the program
// starts: it answers at once (before, its start-up opened the serial port
// COM1 and waited for good), the tray menu opens, a folder holding such
// links opens as a submenu, and the Links page lists every link.
TEST(ProgramMenu, DeviceNamedLinksLeaveTheProgramAnswering) {
  std::wstring exe = PathwickExe();
  std::wstring links = exe.substr(0, exe.find_last_of(L'\\')) + L"\\Links";
  CreateDirectoryW(links.c_str(), nullptr);
  EmptyFolder(links);
  std::wstring fixture = DesktopDir() + L"\\zz pw device fixture";
  ASSERT_TRUE(CreateDirectoryW(fixture.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  struct Cleanup {
    std::wstring folder, links;
    ~Cleanup() {
      RemoveTree(folder);
      EmptyFolder(links);
    }
  } cleanup{fixture, links};
  std::wstring target = fixture + L"\\notes.txt";
  HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  ASSERT_TRUE(WriteLinkFile(links + L"\\Good.lnk", target));
  ASSERT_TRUE(WriteLinkFile(fixture + L"\\Good.lnk", target));
  ASSERT_TRUE(PlantDeviceLinks(links, links + L"\\Good.lnk"));
  ASSERT_TRUE(PlantDeviceLinks(fixture, fixture + L"\\Good.lnk"));

  ChildProcess app(PathwickExe());
  HWND tray_window = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (tray_window = app.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 10000));
  DWORD ui_thread = GetWindowThreadProcessId(tray_window, nullptr);
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(tray_window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer))
      << "the user-interface thread answers";

  SetCursorPos(60, 60);
  PostMessageW(tray_window, WM_USER + 1, 0, WM_LBUTTONUP);
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 1; }, 5000)) << "the tray menu pops up";
  HWND root_popup = OpenPopupMenus(ui_thread).front();
  EXPECT_TRUE(WaitPainted(root_popup));
  PostKey(root_popup, VK_DOWN);   // the fixture folder, at the top
  PostKey(root_popup, VK_RIGHT);  // opens it: filled now, with icons
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 2; }, 5000)) << "the folder's submenu opens";
  {
    HWND sub = OpenPopupMenus(ui_thread).back();
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), back = GetSysColor(COLOR_MENU);
    // Five links (four named like devices) and the target: rows of text.
    EXPECT_TRUE(WaitFor([&] { return MenuTextRows(sub, text, back) >= 20; }, 5000))
        << "rows: " << MenuTextRows(sub, text, back);
  }
  EXPECT_FALSE(SaveScreenshot(L"program_device_links_submenu").empty());
  PostKey(root_popup, VK_ESCAPE);
  for (HWND p : OpenPopupMenus(ui_thread)) PostKey(p, VK_ESCAPE);
  EXPECT_TRUE(WaitFor(
      [&] {
        for (HWND p : OpenPopupMenus(ui_thread)) PostKey(p, VK_ESCAPE);
        return OpenPopupMenus(ui_thread).empty();
      },
      5000));

  HWND form = app.FindWindowOfClass(L"PathwickForm");
  ASSERT_NE(form, nullptr);
  // The Links page, in the settings window a later start shows.
  {
    ChildProcess settings(PathwickExe(), L"/settings");
    ASSERT_TRUE(settings.WaitExit(10000));
  }
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(form) != FALSE; }, 5000));
  HWND list = nullptr;
  EnumChildWindows(form, FindListViewChild, reinterpret_cast<LPARAM>(&list));
  ASSERT_NE(list, nullptr);
  DWORD_PTR count = 0;
  ASSERT_TRUE(SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count));
  EXPECT_EQ(count, 5u) << "the good link and the four device-named ones";
  EXPECT_FALSE(HasDialog(app)) << "no error box";
  EXPECT_TRUE(app.Running());
}
