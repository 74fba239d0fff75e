// The settings window of the real main form in this process: at 96, 144 and
// 192 DPI (a DPI change as the system sends it) every control is made for
// the DPI and no text is cut; the window resized larger and smaller keeps
// its lists filling it and Apply at the bottom right, never tracks smaller
// than its made size nor larger than the work area (at 480 DPI too); its
// pages are dark in the dark scheme and light in the light one, switching
// with the system; and the Options page's sample menu draws what the boxes
// say, before and after Apply.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "links/links_fixture.h"
#include "settings/LinksPage.h"
#include "settings/options_support.h"
#include "ui/CommonControls.h"
#include "ui/Dpi.h"
#include "ui/ListView.h"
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

// A window's rectangle in another window's client coordinates.
RECT PlaceIn(HWND window, HWND parent) {
  RECT r = ScreenRect(window);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// WM_DPICHANGED as the system sends it: the rectangle suggested keeps the
// window's top left corner, with its client scaled by the new DPI over the
// old.
void ChangeDpi(ui::TForm& form, int dpi) {
  if (dpi == form.Dpi()) return;
  const RECT client = ClientOf(form.Handle());
  RECT suggested{0, 0, MulDiv(client.right, dpi, form.Dpi()), MulDiv(client.bottom, dpi, form.Dpi())};
  AdjustWindowRectEx(&suggested, static_cast<DWORD>(GetWindowLongPtrW(form.Handle(), GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE)));
  const RECT window = ScreenRect(form.Handle());
  OffsetRect(&suggested, window.left - suggested.left, window.top - suggested.top);
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

SIZE TextExtent(HDC dc, const std::wstring& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

// The font a control draws its text with: a label's own font, else the
// window's.
HFONT DrawingFont(HWND window) {
  if (auto* label = dynamic_cast<ui::TLabel*>(ui::TWinControl::FromHandle(window))) return label->Font().Handle();
  return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
}

BOOL CALLBACK Collect(HWND child, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(child);
  return TRUE;
}

// Every text of the window's labels, boxes, buttons, group captions and
// read-only texts whose extent in the control's font is more than the
// control has room for (wrapped texts: their lines taller than the control,
// or a word wider than it), described; column headers and cells of list
// views likewise against their columns' widths.
std::vector<std::string> CutTexts(HWND root, int dpi) {
  std::vector<HWND> windows;
  EnumChildWindows(root, &Collect, reinterpret_cast<LPARAM>(&windows));
  std::vector<std::string> cut;
  auto px = [dpi](int v) { return ui::ScaleForDpi(v, dpi); };
  for (HWND w : windows) {
    const std::wstring cls = ClassName(w), text = WindowText(w);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
    const RECT client = ClientOf(w);
    ui::WindowDC dc(w);
    ui::SelectScope font(dc.get(), DrawingFont(w));
    auto describe = [&](const std::wstring& what, int needed_w, int needed_h, int room_w, int room_h) {
      std::ostringstream out;
      out << ui::ToUtf8(what) << ": needs " << needed_w << " x " << needed_h << ", has " << room_w << " x " << room_h;
      cut.push_back(out.str());
    };
    // Wrapped in a width: its lines' height, and the widest line.
    auto wrapped_fits = [&](int room_w, int room_h) {
      RECT r{0, 0, room_w, 0};
      DrawTextW(dc.get(), text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      if (r.right > room_w || r.bottom > room_h) describe(text, r.right, r.bottom, room_w, room_h);
    };
    if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
      if (text.empty() || (style & SS_TYPEMASK) == SS_ETCHEDHORZ || (style & SS_ELLIPSISMASK)) continue;
      wrapped_fits(client.right, client.bottom);
    } else if (lstrcmpiW(cls.c_str(), L"Button") == 0) {
      const DWORD kind = style & BS_TYPEMASK;
      if (text.empty() || kind == BS_OWNERDRAW) continue;
      const SIZE extent = TextExtent(dc.get(), text);
      if (kind == BS_GROUPBOX) {
        if (extent.cx + px(16) > client.right) describe(text, extent.cx + px(16), extent.cy, client.right, 0);
      } else if (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX) {
        // The box and its gap before the caption.
        const int room = client.right - px(17);
        if (style & BS_MULTILINE)
          wrapped_fits(room, client.bottom);
        else if (extent.cx > room || extent.cy > client.bottom)
          describe(text, extent.cx, extent.cy, room, client.bottom);
      } else if (extent.cx + px(8) > client.right || extent.cy > client.bottom) {
        describe(text, extent.cx + px(8), extent.cy, client.right, client.bottom);
      }
    } else if (lstrcmpiW(cls.c_str(), L"Edit") == 0) {
      wrapped_fits(client.right - px(4), client.bottom);
    } else if (lstrcmpiW(cls.c_str(), WC_LISTVIEWW) == 0) {
      HWND header = reinterpret_cast<HWND>(SendMessageW(w, LVM_GETHEADER, 0, 0));
      auto* list = dynamic_cast<ui::TListView*>(ui::TWinControl::FromHandle(w));
      if (!header || !list) continue;
      ui::WindowDC header_dc(header);
      ui::SelectScope header_font(header_dc.get(), reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)));
      int icon = 0, cy = 0;
      ui::ImageListGetIconSize(reinterpret_cast<HIMAGELIST>(SendMessageW(w, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), &icon,
                               &cy);
      for (int c = 0; c < list->ColumnCount(); ++c) {
        const int width = list->ColumnWidth(c);
        const std::wstring caption = list->ColumnCaption(c);
        const SIZE head = TextExtent(header_dc.get(), caption);
        if (head.cx + px(12) > width) describe(L"header " + caption, head.cx + px(12), head.cy, width, 0);
        for (int i = 0; i < list->Count(); ++i) {
          const std::wstring cell = c == 0 ? list->ItemCaption(i) : list->SubItem(i, c - 1);
          const int needed = TextExtent(dc.get(), cell).cx + px(6) + (c == 0 ? icon + px(2) : 0);
          if (needed > width) describe(L"cell " + cell + L" of " + caption, needed, 0, width, 0);
        }
      }
    }
  }
  return cut;
}

// The columns of ink (pixels of colour) a speed button's glyph takes, drawn
// through the button's own WM_DRAWITEM into a bitmap of the button's size.
int GlyphInkWidth(ui::TSpeedButton* button, COLORREF ink) {
  const RECT r = ClientOf(button->Handle());
  ui::WindowDC screen(nullptr);
  ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
  ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), r.right, r.bottom));
  ui::SelectScope select(dc.get(), bitmap.get());
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(button->Handle()));
  dis.itemAction = ODA_DRAWENTIRE;
  dis.hwndItem = button->Handle();
  dis.hDC = dc.get();
  dis.rcItem = r;
  SendMessageW(GetParent(button->Handle()), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  int first = -1, last = -1;
  for (int x = 0; x < r.right; ++x)
    for (int y = 0; y < r.bottom; ++y)
      if (GetPixel(dc.get(), x, y) == ink) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

class SettingsWindow : public optionstest::FormTest {
 protected:
  void Prepare() override {
    linkstest::EmptyLinksFolder();
    // A link whose target is long: the Target column must show it whole.
    const std::wstring target = fixture_.MakeFile(L"a target with a rather long name for its column.txt");
    ASSERT_TRUE(linkstest::WriteLink(linkstest::LinkPath(L"Reports of the year.lnk"), {target, L"--all"}));
    Start();
  }
  void TearDown() override {
    optionstest::FormTest::TearDown();
    linkstest::EmptyLinksFolder();
    SetScheme(-1);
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
  // The system tells the program's windows that the colour scheme changed.
  void SchemeChanged() {
    SendMessageW(form_->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  }
  ui::TListView* List() const { return form_->LinksPage->ListView; }
  TempDir fixture_{L"pwsetwin"};
};

TEST_F(SettingsWindow, EveryControlIsMadeForTheDpiAndNoTextIsCut) {
  TMainForm& f = *form_;
  TFontComboBox* box = f.OptionsPage->FontComboBox;
  int tahoma = -1;
  for (int i = 0; i < box->ItemCount() && tahoma < 0; ++i)
    if (box->Item(i) == L"Tahoma") tahoma = i;
  ASSERT_GE(tahoma, 0);
  const int tahoma_at_96 = static_cast<int>(SendMessageW(box->Handle(), CB_GETITEMHEIGHT, tahoma, 0));
  const int ink_at_96 = GlyphInkWidth(f.LinksPage->SpeedButtonDetails, RGB(0, 0, 128));
  ASSERT_GT(ink_at_96, 10);
  ASSERT_EQ(List()->Count(), 1);

  // Up, and back down to 96 again.
  for (int dpi : {96, 144, 192, 96}) {
    SCOPED_TRACE(dpi);
    ChangeDpi(f, dpi);
    ASSERT_EQ(f.Dpi(), dpi);
    const RECT client = ClientOf(f.Handle());
    EXPECT_NEAR(client.right, MulDiv(459, dpi, 96), 1);
    EXPECT_NEAR(client.bottom, MulDiv(314, dpi, 96), 1);
    // The pages fill the window.
    const RECT pages = ClientOf(f.PageControl->Handle());
    EXPECT_EQ(pages.right, client.right);
    EXPECT_EQ(pages.bottom, client.bottom);

    // The font box: its field at least 16 pixels scaled and taller than its
    // font's text, its entries as much taller as the DPI is.
    ui::WindowDC dc(box->Handle());
    ui::SelectScope font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(box->Handle(), WM_GETFONT, 0, 0)));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc.get(), &tm));
    EXPECT_EQ(tm.tmHeight, TextExtent(dc.get(), L"Wg").cy);
    const int field = static_cast<int>(SendMessageW(box->Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    EXPECT_GE(field, ui::ScaleForDpi(16, dpi));
    EXPECT_GE(field, tm.tmHeight + 2);
    const int entry = static_cast<int>(SendMessageW(box->Handle(), CB_GETITEMHEIGHT, tahoma, 0));
    EXPECT_NEAR(entry, MulDiv(tahoma_at_96 - 2, dpi, 96) + 2, 2) << tahoma_at_96 << " at 96";
    // The closed box is as tall as its field and borders.
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(box->Handle(), &info));
    EXPECT_GE(Height(info.rcItem), field);

    // The list's icons: the small ones of the DPI's small icon size (or the
    // next larger size the shell has), the large ones not smaller than
    // three quarters of the DPI's large size.
    auto icon_size = [&](int which) {
      return ui::ImageListIconSize(
          reinterpret_cast<HIMAGELIST>(SendMessageW(List()->Handle(), LVM_GETIMAGELIST, which, 0)));
    };
    const int small = icon_size(LVSIL_SMALL), large = icon_size(LVSIL_NORMAL);
    EXPECT_GE(small, ui::SmallIconSizeForDpi(dpi));
    EXPECT_LT(small, 2 * ui::SmallIconSizeForDpi(dpi));
    EXPECT_GE(large * 4, ui::LargeIconSizeForDpi(dpi) * 3);
    EXPECT_GT(large, small);

    // The toolbar's glyphs as much wider as the DPI is.
    EXPECT_NEAR(GlyphInkWidth(f.LinksPage->SpeedButtonDetails, RGB(0, 0, 128)), MulDiv(ink_at_96, dpi, 96), 2);

    // No text cut, the Links list's columns and the help text included.
    const std::vector<std::string> cut = CutTexts(f.Handle(), dpi);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
  }
}

TEST_F(SettingsWindow, ResizedLargerAndSmallerTheListGrowsAndApplyKeepsToTheBottomRight) {
  TMainForm& f = *form_;
  ASSERT_TRUE(GetWindowLongPtrW(f.Handle(), GWL_STYLE) & WS_THICKFRAME);
  const RECT window = ScreenRect(f.Handle());
  const RECT list = PlaceIn(List()->Handle(), f.TabSheetLinks->Handle());
  HWND options = f.TabSheetOptions->Handle();
  const RECT apply = PlaceIn(f.OptionsPage->ButtonApply->Handle(), options);
  const RECT sheet = ClientOf(options);
  struct Case {
    int dx, dy;
  } cases[] = {{240, 160}, {60, 30}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    SetWindowPos(f.Handle(), nullptr, 0, 0, Width(window) + c.dx, Height(window) + c.dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT grown = PlaceIn(List()->Handle(), f.TabSheetLinks->Handle());
    EXPECT_EQ(grown.left, list.left);
    EXPECT_EQ(grown.top, list.top);
    EXPECT_EQ(Width(grown), Width(list) + c.dx);
    EXPECT_EQ(Height(grown), Height(list) + c.dy);
    const RECT moved = PlaceIn(f.OptionsPage->ButtonApply->Handle(), options);
    const RECT sheet_now = ClientOf(options);
    EXPECT_EQ(sheet_now.right - moved.right, sheet.right - apply.right);
    EXPECT_EQ(sheet_now.bottom - moved.bottom, sheet.bottom - apply.bottom);
    EXPECT_EQ(Width(moved), Width(apply));
  }
  // Never smaller than it was made, and the size is the window's to tell
  // in 96-DPI pixels.
  MINMAXINFO info{};
  SendMessageW(f.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, Width(window));
  EXPECT_EQ(info.ptMinTrackSize.y, Height(window));
  EXPECT_EQ(f.ClientSizeAt96().cx, 459);
  EXPECT_EQ(f.ClientSizeAt96().cy, 314);
}

TEST_F(SettingsWindow, AtAHugeDpiTheWindowAndItsLeastSizeFitTheWorkArea) {
  TMainForm& f = *form_;
  const int list_at_96 = Width(ScreenRect(List()->Handle()));
  ChangeDpi(f, 480);
  ASSERT_EQ(f.Dpi(), 480);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(f.Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT work = monitor.rcWork;
  RECT window = ScreenRect(f.Handle()), inside{};
  EXPECT_TRUE(IntersectRect(&inside, &window, &work));
  EXPECT_TRUE(EqualRect(&inside, &window)) << Width(window) << " x " << Height(window);
  MINMAXINFO info{};
  SendMessageW(f.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_LE(info.ptMinTrackSize.x, Width(work));
  EXPECT_LE(info.ptMinTrackSize.y, Height(work));
  // The pages still fill it, at its size.
  EXPECT_EQ(ClientOf(f.PageControl->Handle()).right, ClientOf(f.Handle()).right);
  // Back at 96 it is its made size again, its list as wide as it was.
  ChangeDpi(f, 96);
  EXPECT_EQ(ClientOf(f.Handle()).right, 459);
  EXPECT_EQ(ClientOf(f.Handle()).bottom, 314);
  EXPECT_NEAR(Width(ScreenRect(List()->Handle())), list_at_96, 1);
}

TEST_F(SettingsWindow, ThePagesAreDarkInTheDarkSchemeAndLightInTheLightOne) {
  TMainForm& f = *form_;
  f.Show();
  f.PageControl->SetActivePage(f.TabSheetOptions);
  auto brightness = [](COLORREF c) { return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3; };
  struct Case {
    int apps_use_light;
    bool dark;
  } cases[] = {{0, true}, {1, false}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apps_use_light);
    SetScheme(c.apps_use_light);
    SchemeChanged();
    f.PageControl->SetActivePage(f.TabSheetOptions);
    ASSERT_TRUE(WaitPainted(f.TabSheetOptions->Handle()));
    PumpMessages(50);
    const ScreenPixels page(ScreenRect(f.TabSheetOptions->Handle()));
    ASSERT_FALSE(page.Empty());
    const ScreenPixels group(ScreenRect(f.OptionsPage->GroupBoxMenuItems->Handle()));
    // Apply (enabled by a box's click) and the tabs' strip above the page.
    SendMessageW(f.OptionsPage->CheckBoxShowPrinters->Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitPainted(f.OptionsPage->ButtonApply->Handle(), 2));
    UpdateWindow(f.OptionsPage->ButtonApply->Handle());
    const ScreenPixels apply(ScreenRect(f.OptionsPage->ButtonApply->Handle()));
    RECT strip = ScreenRect(f.PageControl->Handle());
    strip.bottom = ScreenRect(f.TabSheetOptions->Handle()).top;
    const ScreenPixels tabs(strip);
    // Apply's caption stays legible: ink of another brightness than its face.
    EXPECT_TRUE(WaitFor([&] {
      const ScreenPixels now(ScreenRect(f.OptionsPage->ButtonApply->Handle()));
      const int face = brightness(now.Commonest());
      int legible = 0;
      for (int y = 0; y < now.Height(); ++y)
        for (int x = 0; x < now.Width(); ++x) legible += std::abs(brightness(now.At(x, y)) - face) > 80;
      return legible > 10;
    }));
    f.PageControl->SetActivePage(f.TabSheetLinks);
    ASSERT_TRUE(WaitPainted(List()->Handle(), 2));
    PumpMessages(50);
    // The list's empty part, under its one row.
    RECT below = ScreenRect(List()->Handle());
    below.top = (below.top + below.bottom) / 2;
    const ScreenPixels list(below);
    // The column headers (their captions' part).
    HWND header = reinterpret_cast<HWND>(SendMessageW(List()->Handle(), LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    RECT captions = ScreenRect(header);
    captions.right = captions.left + List()->ColumnWidth(0) + List()->ColumnWidth(1);
    const ScreenPixels heads(captions);
    if (c.dark) {
      EXPECT_LT(brightness(page.Commonest()), 80);
      EXPECT_LT(brightness(group.Commonest()), 80);
      EXPECT_LT(brightness(list.Commonest()), 80);
      EXPECT_LT(brightness(apply.Commonest()), 80);
      EXPECT_LT(brightness(tabs.Commonest()), 80);
      EXPECT_LT(brightness(heads.Commonest()), 80);
    } else {
      EXPECT_GT(brightness(page.Commonest()), 150);
      EXPECT_GT(brightness(group.Commonest()), 150);
      EXPECT_GT(brightness(list.Commonest()), 150);
      EXPECT_GT(brightness(apply.Commonest()), 150);
      EXPECT_GT(brightness(tabs.Commonest()), 150);
      EXPECT_GT(brightness(heads.Commonest()), 150);
    }
    // The About page's address, in its link colour: legible on either page.
    f.PageControl->SetActivePage(f.TabSheetAbout);
    HWND address = nullptr;
    for (HWND w = GetWindow(f.TabSheetAbout->Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
      if (ui::TWinControl::FromHandle(w) && ui::TWinControl::FromHandle(w)->Name == L"LabelEmail") address = w;
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(WaitFor([&] {
      UpdateWindow(address);
      const ScreenPixels label(ScreenRect(address));
      const int face = brightness(label.Commonest());
      int ink = 0;
      for (int y = 0; y < label.Height(); ++y)
        for (int x = 0; x < label.Width(); ++x) ink += std::abs(brightness(label.At(x, y)) - face) > 60;
      return ink > 10;
    }));
  }
}

TEST_F(SettingsWindow, TheSampleMenuFollowsShowIconsAndTheFontBeforeAndAfterApply) {
  TMainForm& f = *form_;
  TOptionsPage& page = *f.OptionsPage;
  f.Show();
  UserSelectsPage(f.TabSheetOptions);
  HWND sample = page.ImageSampleMenu->Handle();
  ASSERT_TRUE(WaitPainted(sample));
  auto read = [&] {
    UpdateWindow(sample);
    PumpMessages(30);
    return ScreenPixels(ScreenRect(sample));
  };
  // The folder icons' yellow.
  const COLORREF folder = RGB(230, 190, 60);
  const ScreenPixels with_icons = read();
  ASSERT_TRUE(page.CheckBoxShowIcons->Checked());
  EXPECT_GT(with_icons.CountNear(folder, 8), 20);

  // Show icons off: no icon, before Apply and after it.
  SendMessageW(page.CheckBoxShowIcons->Handle(), BM_CLICK, 0, 0);
  ASSERT_FALSE(page.CheckBoxShowIcons->Checked());
  EXPECT_EQ(read().CountNear(folder, 8), 0);
  page.ButtonApply->Click();
  ASSERT_FALSE(f.ProgramOptions().ShowIcons);
  const ScreenPixels without_icons = read();
  EXPECT_EQ(without_icons.CountNear(folder, 8), 0);

  // Another face chosen in the box: the captions change, before Apply; the
  // page entered again shows the stored face (and the sample with it).
  TFontComboBox* box = page.FontComboBox;
  int other = -1;
  for (const wchar_t* face : {L"Courier New", L"Times New Roman", L"Wingdings", L"Symbol"})
    for (int i = 0; i < box->ItemCount() && other < 0; ++i)
      if (box->Item(i) == face && face != f.ProgramOptions().FontName) other = i;
  ASSERT_GE(other, 0) << "another face is installed";
  box->SetItemIndex(other);
  SendMessageW(GetParent(box->Handle()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box->Handle()), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(box->Handle()));
  const ScreenPixels chosen = read();
  EXPECT_GT(chosen.CountDiffering(without_icons), 20);
  UserSelectsPage(f.TabSheetLinks);
  UserSelectsPage(f.TabSheetOptions);
  EXPECT_EQ(read().CountDiffering(without_icons), 0);
  // Chosen again and applied: the sample keeps the face, also when the page
  // is entered again.
  box->SetItemIndex(other);
  SendMessageW(GetParent(box->Handle()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box->Handle()), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(box->Handle()));
  page.ButtonApply->Click();
  EXPECT_EQ(f.ProgramOptions().FontName, box->Item(other));
  UserSelectsPage(f.TabSheetLinks);
  UserSelectsPage(f.TabSheetOptions);
  EXPECT_EQ(read().CountDiffering(chosen), 0);
  // And Show icons on again brings the icons back.
  SendMessageW(page.CheckBoxShowIcons->Handle(), BM_CLICK, 0, 0);
  EXPECT_GT(read().CountNear(folder, 8), 20);
}

}  // namespace
