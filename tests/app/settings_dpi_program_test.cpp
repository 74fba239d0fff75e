// The real Pathwick.exe's settings window as a user sees it: started at 96,
// 144 and 192 DPI its client, font box and toolbar glyphs are made for the
// DPI and no caption is cut; at 480 DPI it still fits the work area; a
// resize by the user's mouse is remembered across a restart; and its pages
// are dark in the dark scheme and light in the light one, switching when
// the system says the scheme changed.
//
// Wine reads the DPI (HKCU\Control Panel\Desktop LogPixels) when a process
// starts: the value is set for the program's start only and put back as soon
// as its window is up (also when a check fails). Every test of the prefix
// holds the display lock, so no other process starts meanwhile.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "options/Options.h"
#include "options/options_fixture.h"
#include "support/helpers.h"
#include "ui/Dpi.h"
#include "ui/Handles.h"
#include "ui/Strings.h"
#include "ui/Theme.h"

using namespace testsupport;

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

RECT ClientOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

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
  ~LogPixelsOverride() {
    if (!key_) return;
    if (had_value_)
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&saved_), sizeof saved_);
    else
      RegDeleteValueW(key_, L"LogPixels");
    RegCloseKey(key_);
  }
  LogPixelsOverride(const LogPixelsOverride&) = delete;
  LogPixelsOverride& operator=(const LogPixelsOverride&) = delete;
  bool Set() const { return set_; }

 private:
  HKEY key_ = nullptr;
  DWORD saved_ = 0;
  bool had_value_ = false;
  bool set_ = false;
};

BOOL CALLBACK Collect(HWND child, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(child);
  return TRUE;
}

std::vector<HWND> Descendants(HWND window) {
  std::vector<HWND> all;
  EnumChildWindows(window, &Collect, reinterpret_cast<LPARAM>(&all));
  return all;
}

HWND Child(HWND form, const std::wstring& cls, const std::wstring& text = L"") {
  for (HWND w : Descendants(form))
    if (ClassName(w) == cls && (text.empty() || WindowText(w) == text)) return w;
  return nullptr;
}

// The window's font at dpi, made in this process: its windows' fonts do not
// cross the process boundary, their face and height are the program's own.
ui::UniqueFont FormFont(int dpi) {
  return ui::UniqueFont(CreateFontW(-ui::ScaleForDpi(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
}

// The captions of the program's labels, boxes and buttons (and the list's
// column headers) that need more room in font than their control has.
std::vector<std::string> CutCaptions(HWND form, int dpi, HFONT font) {
  ui::WindowDC dc(nullptr);
  ui::SelectScope select(dc.get(), font);
  auto px = [dpi](int v) { return ui::ScaleForDpi(v, dpi); };
  std::vector<std::string> cut;
  auto describe = [&](const std::wstring& text, int needed_w, int needed_h, const RECT& room) {
    std::ostringstream out;
    out << ui::ToUtf8(text) << ": needs " << needed_w << " x " << needed_h << ", has " << room.right << " x "
        << room.bottom;
    cut.push_back(out.str());
  };
  for (HWND w : Descendants(form)) {
    const std::wstring cls = ClassName(w), text = WindowText(w);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
    const RECT client = ClientOf(w);
    auto wrapped_fits = [&](int room_w) {
      RECT r{0, 0, room_w, 0};
      DrawTextW(dc.get(), text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      if (r.right > room_w || r.bottom > client.bottom) describe(text, r.right, r.bottom, client);
    };
    SIZE extent{};
    GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent);
    if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
      // Bold, underlined and path-shortened captions are the labels' own.
      if (text.empty() || (style & SS_TYPEMASK) == SS_ETCHEDHORZ || (style & SS_ELLIPSISMASK)) continue;
      wrapped_fits(client.right);
    } else if (lstrcmpiW(cls.c_str(), L"Button") == 0) {
      const DWORD kind = style & BS_TYPEMASK;
      if (text.empty() || kind == BS_OWNERDRAW) continue;
      if (kind == BS_GROUPBOX) {
        if (extent.cx + px(16) > client.right) describe(text, extent.cx + px(16), extent.cy, client);
      } else if (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX) {
        if (style & BS_MULTILINE)
          wrapped_fits(client.right - px(17));
        else if (extent.cx + px(17) > client.right || extent.cy > client.bottom)
          describe(text, extent.cx + px(17), extent.cy, client);
      } else if (extent.cx + px(8) > client.right || extent.cy > client.bottom) {
        describe(text, extent.cx + px(8), extent.cy, client);
      }
    } else if (lstrcmpiW(cls.c_str(), WC_LISTVIEWW) == 0) {
      const wchar_t* captions[] = {L"Link", L"Target", L"Arguments", L"Start in", L"Shortcut key", L"Run"};
      for (int c = 0; c < 6; ++c) {
        SIZE head{};
        GetTextExtentPoint32W(dc.get(), captions[c], lstrlenW(captions[c]), &head);
        const int width = static_cast<int>(SendMessageW(w, LVM_GETCOLUMNWIDTH, c, 0));
        if (head.cx + px(12) > width) describe(captions[c], head.cx + px(12), head.cy, RECT{0, 0, width, 0});
      }
    }
  }
  return cut;
}

// The width of the ink of colour in a window on the screen.
int InkWidth(HWND window, COLORREF ink) {
  const ScreenPixels p(ScreenRect(window));
  int first = -1, last = -1;
  for (int x = 0; x < p.Width(); ++x)
    for (int y = 0; y < p.Height(); ++y)
      if (p.At(x, y) == ink) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

class SettingsProgram : public optionstest::StoreTest {
 protected:
  void TearDown() override {
    app_.reset();
    SetScheme(-1);
    optionstest::StoreTest::TearDown();
  }
  // Starts the program at dpi with its settings window shown and waits for
  // its pages.
  HWND Start(DWORD dpi) {
    HWND form = nullptr;
    LogPixelsOverride override(dpi);
    EXPECT_TRUE(override.Set());
    app_ = std::make_unique<ChildProcess>(PathwickExe(), L"/settings");
    WaitFor(
        [&] {
          form = app_->FindWindowOfClass(L"PathwickForm");
          return form && IsWindowVisible(form) && Child(form, L"Button", L"Apply");
        },
        15000);
    EXPECT_NE(form, nullptr);
    if (form) EXPECT_TRUE(WaitHandled(form));
    return form;
  }
  void Exit() {
    if (!app_) return;
    ChildProcess exit(PathwickExe(), L"/exit");
    EXPECT_TRUE(exit.WaitExit(10000));
    EXPECT_TRUE(app_->WaitExit(10000));
    app_.reset();
  }
  // The apps theme in the registry: 0 dark, 1 light, -1 none.
  static void SetScheme(int apps_use_light) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, ui::PersonalizeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return;
    if (apps_use_light < 0) {
      RegDeleteValueW(key, ui::AppsUseLightThemeValue);
    } else {
      const DWORD value = static_cast<DWORD>(apps_use_light);
      RegSetValueExW(key, ui::AppsUseLightThemeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof value);
    }
    RegCloseKey(key);
  }
  std::unique_ptr<ChildProcess> app_;
};

TEST_F(SettingsProgram, AtEachDpiTheWindowIsMadeForItAndNoCaptionIsCut) {
  struct Seen {
    int entry = 0;
  } at96;
  for (DWORD dpi : {96u, 144u, 192u}) {
    SCOPED_TRACE(dpi);
    const int d = static_cast<int>(dpi);
    HWND form = Start(dpi);
    ASSERT_NE(form, nullptr);
    const RECT client = ClientOf(form);
    EXPECT_EQ(client.right, MulDiv(459, d, 96));
    EXPECT_EQ(client.bottom, MulDiv(314, d, 96));

    // The font box's field and its first entry, as much taller as the DPI is.
    HWND box = Child(form, L"ComboBox");
    ASSERT_NE(box, nullptr);
    const ui::UniqueFont font = FormFont(d);
    {
      ui::WindowDC dc(nullptr);
      ui::SelectScope select(dc.get(), font.get());
      TEXTMETRICW tm{};
      GetTextMetricsW(dc.get(), &tm);
      const int field = static_cast<int>(SendMessageW(box, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
      EXPECT_GE(field, ui::ScaleForDpi(16, d));
      EXPECT_GE(field, tm.tmHeight + 2);
    }
    const int entry = static_cast<int>(SendMessageW(box, CB_GETITEMHEIGHT, 0, 0));
    if (dpi == 96) at96.entry = entry;
    EXPECT_NEAR(entry, MulDiv(at96.entry - 2, d, 96) + 2, 2);

    // The Details button's glyph (its dark blue ink) as much wider.
    HWND details = nullptr;
    for (HWND w : Descendants(form))
      if (ClassName(w) == L"Button" && (GetWindowLongPtrW(w, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW &&
          (!details || ScreenRect(w).left > ScreenRect(details).left))
        details = w;
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(WaitPainted(details));
    EXPECT_NEAR(InkWidth(details, RGB(0, 0, 128)), ui::ScaleForDpi(16, d), 2);

    const std::vector<std::string> cut = CutCaptions(form, d, font.get());
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    Exit();
  }
}

TEST_F(SettingsProgram, AtAHugeDpiTheWindowFitsTheWorkArea) {
  HWND form = Start(480);
  ASSERT_NE(form, nullptr);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT window = ScreenRect(form);
  RECT inside{};
  IntersectRect(&inside, &window, &monitor.rcWork);
  EXPECT_TRUE(EqualRect(&inside, &window)) << Width(window) << " x " << Height(window);
  // Its pages fill what it has.
  HWND tabs = Child(form, L"SysTabControl32");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(Width(ScreenRect(tabs)), ClientOf(form).right);
  Exit();
}

TEST_F(SettingsProgram, ASizeTheUserDragsIsRememberedAcrossARestart) {
  HWND form = Start(96);
  ASSERT_NE(form, nullptr);
  const RECT before = ClientOf(form);
  ASSERT_EQ(before.right, 459);
  // The user drags the bottom right corner 120 x 80 pixels out.
  const RECT window = ScreenRect(form);
  const POINT corner{window.right - 2, window.bottom - 2};
  const int sx = GetSystemMetrics(SM_CXSCREEN) - 1, sy = GetSystemMetrics(SM_CYSCREEN) - 1;
  auto move_to = [&](int x, int y, DWORD extra) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = x * 65535 / sx;
    in.mi.dy = y * 65535 / sy;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | extra;
    SendInput(1, &in, sizeof in);
  };
  move_to(corner.x, corner.y, 0);
  ASSERT_TRUE(WaitFor([&] {
    POINT at{};
    return GetCursorPos(&at) && at.x == corner.x && at.y == corner.y;
  }));
  move_to(corner.x, corner.y, MOUSEEVENTF_LEFTDOWN);
  for (int step = 1; step <= 8; ++step) {
    move_to(corner.x + 15 * step, corner.y + 10 * step, 0);
    WaitHandled(form);
  }
  move_to(corner.x + 120, corner.y + 80, MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(WaitFor([&] { return ClientOf(form).right == 459 + 120 && ClientOf(form).bottom == 314 + 80; }))
      << ClientOf(form).right << " x " << ClientOf(form).bottom;
  // Stored once the drag has ended.
  ASSERT_TRUE(WaitFor([&] { return optionstest::GetStored(SettingsWindowSizeValue).text == L"579x394"; }))
      << ui::ToUtf8(optionstest::GetStored(SettingsWindowSizeValue).text);
  Exit();

  form = Start(96);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(ClientOf(form).right, 579);
  EXPECT_EQ(ClientOf(form).bottom, 394);
  // The list fills the larger window.
  HWND list = Child(form, WC_LISTVIEWW);
  ASSERT_NE(list, nullptr);
  EXPECT_GT(Width(ScreenRect(list)), 459 + 100);
  Exit();
}

TEST_F(SettingsProgram, ThePagesFollowTheSchemeWithoutARestart) {
  SetScheme(0);
  HWND form = Start(96);
  ASSERT_NE(form, nullptr);
  HWND tabs = Child(form, L"SysTabControl32");
  ASSERT_NE(tabs, nullptr);
  auto brightness = [](COLORREF c) { return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3; };
  // The page under the tabs (the Links page: its list and what is around it).
  auto page_colour = [&] {
    RECT page = ScreenRect(tabs);
    page.top += Height(page) / 4;
    WaitPainted(tabs);
    return ScreenPixels(page).Commonest();
  };
  struct Case {
    int apps_use_light;
    bool dark;
  } cases[] = {{0, true}, {1, false}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apps_use_light);
    SetScheme(c.apps_use_light);
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(form, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"),
                                    SMTO_ABORTIFHUNG, 5000, &result));
    ASSERT_TRUE(WaitHandled(form));
    if (c.dark)
      EXPECT_TRUE(WaitFor([&] { return brightness(page_colour()) < 80; })) << std::hex << page_colour();
    else
      EXPECT_TRUE(WaitFor([&] { return brightness(page_colour()) > 150; })) << std::hex << page_colour();
    if (&c == &cases[0]) SaveScreenshot(L"settings_dark");
  }
  Exit();
}

}  // namespace

namespace {

// The visible picture of the page shown (the Options page's sample menu).
HWND VisibleImage(HWND form) {
  for (HWND w : Descendants(form))
    if (ClassName(w) == L"PathwickImage" && IsWindowVisible(w)) return w;
  return nullptr;
}

TEST_F(SettingsProgram, TheSampleMenuFollowsTheBoxesBeforeAndAfterApply) {
  HWND form = Start(96);
  ASSERT_NE(form, nullptr);
  HWND tabs = Child(form, L"SysTabControl32");
  ASSERT_NE(tabs, nullptr);
  auto show_page = [&](int index) {
    SendMessageW(tabs, TCM_SETCURFOCUS, index, 0);
    return WaitHandled(form);
  };
  ASSERT_TRUE(show_page(1));
  HWND sample = VisibleImage(form);
  ASSERT_NE(sample, nullptr);
  ASSERT_TRUE(WaitPainted(sample));
  const COLORREF folder = RGB(230, 190, 60);  // the folder icons' yellow
  auto icons = [&] { return ScreenPixels(ScreenRect(sample)).CountNear(folder, 8); };
  EXPECT_GT(icons(), 20);

  // Show icons off: the sample has none, before Apply and after it.
  HWND show_icons = Child(form, L"Button", L"Show icons in menu");
  ASSERT_NE(show_icons, nullptr);
  SendMessageW(show_icons, BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return icons() == 0; }));
  SendMessageW(Child(form, L"Button", L"Apply"), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitHandled(form));
  EXPECT_EQ(optionstest::GetStored(L"ShowIcons").text, L"0");
  EXPECT_EQ(icons(), 0);

  // The next face in the box: the captions change at once; applied, they
  // stay so when the page is entered again.
  const ScreenPixels before(ScreenRect(sample));
  HWND fonts = Child(form, L"ComboBox");
  ASSERT_NE(fonts, nullptr);
  SendMessageW(fonts, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_TRUE(WaitFor([&] { return ScreenPixels(ScreenRect(sample)).CountDiffering(before) > 0; }));
  SendMessageW(Child(form, L"Button", L"Apply"), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitHandled(form));
  EXPECT_NE(optionstest::GetStored(L"FontName").text, L"MS Sans Serif");
  const ScreenPixels chosen(ScreenRect(sample));
  ASSERT_TRUE(show_page(0));
  ASSERT_TRUE(show_page(1));
  ASSERT_TRUE(WaitPainted(sample));
  EXPECT_TRUE(WaitFor([&] { return ScreenPixels(ScreenRect(sample)).CountDiffering(chosen) == 0; }));
  // Icons on again: back in the sample.
  SendMessageW(show_icons, BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return icons() > 20; }));
  Exit();
}

}  // namespace
