// The real Pathwick.exe at 144 DPI next to one at 96: the tray menu is half
// as tall again, with its icons at 24 pixels, a folder's submenu still fills
// the monitor's work area, and the settings window is made at its size scaled
// and takes its size at 96 back on a DPI change to 96.
//
// Wine reads the DPI (HKCU\Control Panel\Desktop LogPixels) when a process
// starts, so the program is started while the value is 144, and the value
// goes back as soon as the program is up (also when a check fails). No other
// test process can start meanwhile: every test of the prefix holds the
// display lock (CMakeLists.txt), this one included.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/helpers.h"
#include "ui/Form.h"

using namespace testsupport;

namespace {

// Sets LogPixels for the processes started while it lives.
class LogPixelsOverride {
 public:
  explicit LogPixelsOverride(DWORD dpi) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key_, nullptr) != ERROR_SUCCESS)
      return;
    DWORD size = sizeof saved_, type = 0;
    had_value_ = RegQueryValueExW(key_, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&saved_), &size) ==
                     ERROR_SUCCESS &&
                 type == REG_DWORD;
    set_ = RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi) ==
           ERROR_SUCCESS;
  }
  ~LogPixelsOverride() { Restore(); }
  LogPixelsOverride(const LogPixelsOverride&) = delete;
  LogPixelsOverride& operator=(const LogPixelsOverride&) = delete;
  bool Set() const { return set_; }
  void Restore() {
    if (!key_) return;
    if (had_value_)
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&saved_), sizeof saved_);
    else
      RegDeleteValueW(key_, L"LogPixels");
    RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
  DWORD saved_ = 0;
  bool had_value_ = false;
  bool set_ = false;
};

std::wstring DesktopDir() {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

void PostKey(HWND popup, UINT vk) {
  PostMessageW(popup, WM_KEYDOWN, vk, 1);
  PostMessageW(popup, WM_KEYUP, vk, 0xC0000001);
}

int Height(const RECT& r) { return r.bottom - r.top; }

// The width of the icon column's ink in a menu window: from the first to the
// last column left of the captions that holds some pixel other than the
// menu's background, leaving out the frame (columns that are nearly all
// frame colour).
int IconInkWidth(const ScreenPixels& p) {
  // The background is the colour most pixels have.
  std::map<DWORD, int> counts;
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) ++counts[p.At(x, y)];
  const DWORD background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                             return a.second < b.second;
                           })->first;
  // Rows that are mostly not background are the frame's or a separator's.
  std::vector<int> rows;
  for (int y = 0; y < p.Height(); ++y) {
    int ink = 0;
    for (int x = 0; x < p.Width(); ++x) ink += p.At(x, y) != background;
    if (ink * 2 < p.Width()) rows.push_back(y);
  }
  int first = -1, last = -1, blank_run = 0;
  for (int x = 0; x < std::min(p.Width(), 60); ++x) {
    int ink = 0;
    for (int y : rows) ink += p.At(x, y) != background;
    const bool frame = ink * 10 >= static_cast<int>(rows.size()) * 9;
    if (frame) continue;
    if (ink == 0) {
      // The gap between the icons and the captions ends the column.
      if (first >= 0 && ++blank_run >= 2) break;
      continue;
    }
    blank_run = 0;
    if (first < 0) first = x;
    last = x;
  }
  return first < 0 ? 0 : last - first + 1;
}

struct Seen {
  int root_height = 0;
  int icon_ink = 0;
  int submenu_height = 0;
  RECT work{};
  RECT client{};
};

// Starts the program (at 144 DPI when dpi is 144), opens the tray menu and
// the fixture folder's submenu, and reads what they look like. The program
// is left running in app.
Seen OpenMenus(std::unique_ptr<ChildProcess>& app, DWORD dpi) {
  Seen seen;
  HWND tray = nullptr;
  {
    std::unique_ptr<LogPixelsOverride> override;
    if (dpi != 96) {
      override = std::make_unique<LogPixelsOverride>(dpi);
      EXPECT_TRUE(override->Set());
    }
    app = std::make_unique<ChildProcess>(PathwickExe());
    EXPECT_TRUE(WaitFor([&] { return (tray = app->FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000));
  }
  if (!tray) return seen;
  if (!WaitHandled(tray)) return seen;  // start-up has run to the message loop
  if (HWND form = app->FindWindowOfClass(L"PathwickForm")) GetClientRect(form, &seen.client);
  const DWORD ui_thread = GetWindowThreadProcessId(tray, nullptr);
  SetCursorPos(60, 60);
  PostMessageW(tray, WM_USER + 1, 0, WM_LBUTTONUP);
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 1; }, 5000)) << "the tray menu pops up";
  if (OpenPopupMenus(ui_thread).size() != 1) return seen;
  HWND root = OpenPopupMenus(ui_thread).front();
  EXPECT_TRUE(WaitPainted(root)) << "the tray menu is drawn";
  RECT r{};
  GetWindowRect(root, &r);
  seen.root_height = Height(r);
  seen.icon_ink = IconInkWidth(ScreenPixels(r));
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromPoint(POINT{60, 60}, MONITOR_DEFAULTTONEAREST), &info);
  seen.work = info.rcWork;

  PostKey(root, VK_DOWN);   // the fixture folder, at the top
  PostKey(root, VK_RIGHT);  // opens it
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 2; }, 5000)) << "the folder's submenu opens";
  // Its items, once its read has ended: a busy machine may show "Reading..."
  // first, a row high, and the items in a taller popup a moment later.
  WaitFor(
      [&] {
        for (HWND p : OpenPopupMenus(ui_thread))
          if (p != root && GetWindowRect(p, &r)) seen.submenu_height = Height(r);
        return seen.submenu_height > Height(seen.work) / 2;
      },
      10000);
  for (HWND p : OpenPopupMenus(ui_thread)) PostKey(p, VK_ESCAPE);
  WaitFor([&] { return OpenPopupMenus(ui_thread).empty(); }, 3000);
  return seen;
}

// Sends a window of another process WM_DPICHANGED with its suggested
// rectangle. The rectangle is written at the same address in both processes,
// so the message reaches the window right whether or not the system carries
// its pointer across.
bool SendDpiChanged(const ChildProcess& app, HWND window, int dpi, const RECT& suggested) {
  void* here = nullptr;
  void* there = nullptr;
  std::vector<void*> taken;  // blocks of the program at addresses this process uses
  for (int i = 0; i < 64 && !here; ++i) {
    there = VirtualAllocEx(app.Process(), nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!there) break;
    here = VirtualAlloc(there, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!here) taken.push_back(there), there = nullptr;
  }
  for (void* block : taken) VirtualFreeEx(app.Process(), block, 0, MEM_RELEASE);
  bool sent = false;
  if (here && WriteProcessMemory(app.Process(), there, &suggested, sizeof suggested, nullptr)) {
    *static_cast<RECT*>(here) = suggested;
    DWORD_PTR result = 0;
    sent = SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(there),
                               SMTO_ABORTIFHUNG, 5000, &result) != 0;
  }
  if (here) VirtualFree(here, 0, MEM_RELEASE);
  if (there) VirtualFreeEx(app.Process(), there, 0, MEM_RELEASE);
  return sent;
}

class ProgramDpi : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture is the first root item only as the desktop's last child:
    // what other tests left on the desktop goes first.
    EmptyFolder(DesktopDir());
    ASSERT_TRUE(CreateDirectoryW(fixture_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    for (int i = 1; i <= 60; ++i) {
      wchar_t name[32];
      swprintf(name, 32, L"\\doc%03d.txt", i);
      HANDLE h = CreateFileW((fixture_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }
  }
  void TearDown() override { RemoveTree(fixture_); }
  // The desktop's last child becomes the first root item.
  std::wstring fixture_ = DesktopDir() + L"\\zz pw dpi fixture";
};

TEST_F(ProgramDpi, MenuAndSettingsWindowScaleAt144) {
  std::unique_ptr<ChildProcess> app96, app144;
  const Seen at96 = OpenMenus(app96, 96);
  app96.reset();
  const Seen at144 = OpenMenus(app144, 144);
  ASSERT_GT(at96.root_height, 0);
  ASSERT_GT(at144.root_height, 0);

  // The program really runs at 144: its settings window is made at 459 x 314
  // scaled by 1.5.
  EXPECT_EQ(at96.client.right, 459);
  EXPECT_EQ(at96.client.bottom, 314);
  EXPECT_EQ(at144.client.right, 689);
  EXPECT_EQ(at144.client.bottom, 471);

  // Every row half as tall again (the frame and the separator's few pixels
  // round on their own).
  const double ratio = static_cast<double>(at144.root_height) / at96.root_height;
  EXPECT_NEAR(ratio, 1.5, 0.06) << at96.root_height << " px at 96, " << at144.root_height << " px at 144";
  // The icons: at most 16 pixels wide at 96, more than 16 and at most 24 at
  // 144, and as much wider as the DPI is.
  EXPECT_GT(at96.icon_ink, 8);
  EXPECT_LE(at96.icon_ink, 16);
  EXPECT_GT(at144.icon_ink, 16);
  EXPECT_LE(at144.icon_ink, 24);
  EXPECT_NEAR(at144.icon_ink * 2, at96.icon_ink * 3, 3) << at96.icon_ink << " px at 96, " << at144.icon_ink;
  // 60 files do not fit at either DPI: the submenu takes as many rows as the
  // work area holds, not more.
  for (const Seen* s : {&at96, &at144}) {
    EXPECT_LE(s->submenu_height, Height(s->work));
    EXPECT_GT(s->submenu_height, Height(s->work) - 3 * (s == &at96 ? 18 : 27) - 10);
  }

  // A DPI change to 96 with the rectangle the system suggests: the window is
  // 459 x 314 again, and so are its pages.
  HWND form = app144->FindWindowOfClass(L"PathwickForm");
  ASSERT_NE(form, nullptr);
  // The settings window shown (its pages are built then), as a later start
  // with /settings shows it.
  {
    ChildProcess settings(PathwickExe(), L"/settings");
    ASSERT_TRUE(settings.WaitExit(10000));
  }
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(form) != FALSE; }, 5000));
  RECT window{};
  GetWindowRect(form, &window);
  RECT suggested{0, 0, 459, 314};
  AdjustWindowRectEx(&suggested, static_cast<DWORD>(GetWindowLongPtrW(form, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(form, GWL_EXSTYLE)));
  OffsetRect(&suggested, window.left - suggested.left, window.top - suggested.top);
  ASSERT_TRUE(SendDpiChanged(*app144, form, 96, suggested));
  RECT client{};
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, 459);
  EXPECT_EQ(client.bottom, 314);
  HWND tabs = FindWindowExW(form, nullptr, L"SysTabControl32", nullptr);
  ASSERT_NE(tabs, nullptr);
  RECT pages{};
  GetWindowRect(tabs, &pages);
  EXPECT_EQ(pages.right - pages.left, 459);
  EXPECT_EQ(Height(pages), 314);
}

// In this process (96 DPI): a form and its children go to 144 and back on
// the messages alone, sizes and fonts, with nothing lost to rounding.
TEST(FormDpi, ChildrenAndFontsFollowADpiChangeAndComeBack) {
  ui::TForm form(nullptr, L"dpi", 459, 314);
  auto* panel = new ui::TPanel(&form, &form, 10, 21, 101, 33);
  auto font_height = [](HWND window) {
    LOGFONTW face{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof face, &face);
    return face.lfHeight;
  };
  auto place = [&](HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT panel_at_96 = place(panel->Handle());
  ASSERT_EQ(panel_at_96.right - panel_at_96.left, 101);
  ASSERT_EQ(font_height(panel->Handle()), -11);
  struct Case {
    int dpi, client_width, client_height, font;
    RECT panel;
  } cases[] = {
      {144, 689, 471, -17, RECT{15, 32, 167, 81}},  // each edge scaled by 1.5, rounded
      {96, 459, 314, -11, panel_at_96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    RECT window{};
    GetWindowRect(form.Handle(), &window);
    RECT suggested{0, 0, c.client_width, c.client_height};
    AdjustWindowRectEx(&suggested, static_cast<DWORD>(GetWindowLongPtrW(form.Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE)));
    OffsetRect(&suggested, 40 - suggested.left, 50 - suggested.top);
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(form.Dpi(), c.dpi);
    RECT client{}, window_now{};
    GetClientRect(form.Handle(), &client);
    GetWindowRect(form.Handle(), &window_now);
    EXPECT_EQ(client.right, c.client_width);
    EXPECT_EQ(client.bottom, c.client_height);
    EXPECT_EQ(window_now.left, 40);
    EXPECT_EQ(window_now.top, 50);
    const RECT p = place(panel->Handle());
    EXPECT_EQ(p.left, c.panel.left);
    EXPECT_EQ(p.top, c.panel.top);
    EXPECT_EQ(p.right, c.panel.right);
    EXPECT_EQ(p.bottom, c.panel.bottom);
    EXPECT_EQ(font_height(form.Handle()), c.font);
    EXPECT_EQ(font_height(panel->Handle()), c.font);
  }
}

}  // namespace
