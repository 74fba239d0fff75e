// Colour schemes of the owner-drawn items: the apps theme from the registry,
// high contrast from the system, a change of either followed at the next
// paint, and one set of icon bitmaps per scheme.
#include "menu_fixture.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>

#include "ui/Registry.h"
#include "ui/Theme.h"

using namespace menutest;

namespace {

constexpr COLORREF kDarkMenu = RGB(43, 43, 43);
constexpr COLORREF kDarkHighlight = RGB(65, 65, 65);
constexpr COLORREF kDarkText = RGB(255, 255, 255);
constexpr COLORREF kDarkDisabled = RGB(128, 128, 128);

// A 32-bit memory canvas that a draw request paints into.
class Surface {
 public:
  Surface(int w, int h) : w_(w), h_(h) {
    ui::WindowDC screen(nullptr);
    dc_.reset(CreateCompatibleDC(screen.get()));
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bmp_.reset(CreateDIBSection(dc_.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    old_ = SelectObject(dc_.get(), bmp_.get());
    Fill(RGB(1, 2, 3));
  }
  ~Surface() { SelectObject(dc_.get(), old_); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  HDC dc() const { return dc_.get(); }
  int Width() const { return w_; }
  int Height() const { return h_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_.get(), x, y); }
  void Fill(COLORREF c) {
    ui::UniqueBrush b(CreateSolidBrush(c));
    RECT r{0, 0, w_, h_};
    FillRect(dc_.get(), &r, b.get());
  }
  bool SameAs(const Surface& other) const {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (At(x, y) != other.At(x, y)) return false;
    return true;
  }

 private:
  int w_, h_;
  ui::UniqueMemDC dc_;
  ui::UniqueBitmap bmp_;
  HGDIOBJ old_;
};

int Brightness(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

// What the caption area (right of the icon column) holds.
struct CaptionPixels {
  bool has_colour = false;   // some pixel is exactly the colour asked for
  bool none_darker = true;   // no pixel is darker than the background
  bool none_lighter = true;  // no pixel is lighter than the colour asked for
};
CaptionPixels Caption(const Surface& s, COLORREF background, COLORREF text) {
  CaptionPixels out;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = IconColumnWidth + 2; x < s.Width(); ++x) {
      COLORREF c = s.At(x, y);
      out.has_colour |= c == text;
      out.none_darker &= Brightness(c) >= Brightness(background);
      out.none_lighter &= Brightness(c) <= Brightness(text);
    }
  return out;
}

DRAWITEMSTRUCT DrawRequest(ui::TMenuItem* item, HDC dc, RECT r, UINT state) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_MENU;
  dis.itemID = item->Command();
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state;
  dis.hDC = dc;
  dis.rcItem = r;
  return dis;
}

bool SameBitmaps(const ui::TBitmap& a, const ui::TBitmap& b) {
  ui::WindowDC screen(nullptr);
  ui::UniqueMemDC da(CreateCompatibleDC(screen.get())), db(CreateCompatibleDC(screen.get()));
  ui::SelectScope sa(da.get(), a.Handle()), sb(db.get(), b.Handle());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (GetPixel(da.get(), x, y) != GetPixel(db.get(), x, y)) return false;
  return true;
}

bool IconAreaIs(const Surface& s, const ui::TBitmap& bitmap) {
  ui::WindowDC screen(nullptr);
  ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
  ui::SelectScope selected(dc.get(), bitmap.Handle());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (s.At(2 + x, 2 + y) != GetPixel(dc.get(), x, y)) return false;
  return true;
}

}  // namespace

// The user's apps theme value is saved before each test and put back after
// it, as it was (or removed, when there was none).
class ColourScheme : public MenuEngineTest {
 protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    ui::TRegistryKey key = Key();
    ASSERT_TRUE(key);
    DWORD value = 0, type = REG_NONE, size = sizeof value;
    if (RegQueryValueExW(key.get(), ui::AppsUseLightThemeValue, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) == ERROR_SUCCESS &&
        type == REG_DWORD)
      saved_ = value;
    // A missing value is the light theme; every test starts there.
    RegDeleteValueW(key.get(), ui::AppsUseLightThemeValue);
    SettingChanged();
    ASSERT_EQ(E().Scheme(), ui::LightScheme);
  }
  void TearDown() override {
    ui::TRegistryKey key = Key();
    if (saved_)
      RegSetValueExW(key.get(), ui::AppsUseLightThemeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*saved_),
                     sizeof(DWORD));
    else
      RegDeleteValueW(key.get(), ui::AppsUseLightThemeValue);
    ui::SetHighContrastQuery(nullptr);
    MenuEngineTest::TearDown();
  }

  static ui::TRegistryKey Key() {
    return ui::TRegistryKey::Create(HKEY_CURRENT_USER, ui::PersonalizeKey, KEY_QUERY_VALUE | KEY_SET_VALUE);
  }
  void SetAppsTheme(DWORD light) {
    RegSetValueExW(Key().get(), ui::AppsUseLightThemeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&light),
                   sizeof light);
  }
  // What the system sends every top-level window when the apps theme changes.
  void SettingChanged(const wchar_t* area = L"ImmersiveColorSet", WPARAM wparam = 0) {
    SendMessageW(host_->Handle(), WM_SETTINGCHANGE, wparam, reinterpret_cast<LPARAM>(area));
  }

  ui::TMenuItem* AddItem(const wchar_t* caption, int tag = menutext::NoIcon, WORD shortcut = 0) {
    auto item = std::make_unique<TTrayItem>(caption);
    item->IconIndex = tag;
    item->OpenIconIndex = shortcut;
    ui::TMenuItem* added = host_->MenuItemLinks->Add(std::move(item));
    E().MakeOwnerDrawn(host_->M->Items());
    return added;
  }
  void Paint(ui::TMenuItem* item, Surface& s, UINT state) {
    DRAWITEMSTRUCT dis = DrawRequest(item, s.dc(), RECT{0, 0, s.Width(), s.Height()}, state);
    E().DrawMenuItem(&dis);
  }
  // The caption as the light scheme has always written it: opaque in the
  // given colours at (21, 4) in the options face.
  void Reference(Surface& s, ui::TMenuItem* item, COLORREF background, COLORREF text) {
    s.Fill(background);
    ui::TFont font;
    font.SetName(host_->Options.FontName);
    font.SetSize(8);
    ui::SelectScope selected(s.dc(), font.Handle());
    SetTextColor(s.dc(), text);
    SetBkColor(s.dc(), background);
    SetBkMode(s.dc(), OPAQUE);
    TextOutW(s.dc(), 21, 4, item->Caption().c_str(), static_cast<int>(item->Caption().size()));
  }

  std::optional<DWORD> saved_;
};

// A dark apps theme: dark backgrounds, light captions, grey disabled
// captions, a dark highlight.
TEST_F(ColourScheme, DarkThemePaintsDarkWithLightCaptions) {
  ui::TMenuItem* item = AddItem(L"Documents");
  ui::TMenuItem* disabled = AddItem(L"Empty...");
  disabled->SetEnabled(false);
  SetAppsTheme(0);
  SettingChanged();
  ASSERT_EQ(E().Scheme(), ui::DarkScheme);
  struct Case {
    ui::TMenuItem* item;
    UINT state;
    COLORREF background, text;
  } cases[] = {
      {item, 0, kDarkMenu, kDarkText},
      {item, ODS_SELECTED, kDarkHighlight, kDarkText},
      {disabled, ODS_GRAYED | ODS_DISABLED, kDarkMenu, kDarkDisabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ui::ToUtf8(c.item->Caption()) << " state " << c.state);
    Surface s(200, E().Painter().ItemHeight);
    Paint(c.item, s, c.state);
    EXPECT_EQ(s.At(1, 1), c.background);
    EXPECT_EQ(s.At(199, E().Painter().ItemHeight - 1), c.background);
    CaptionPixels caption = Caption(s, c.background, c.text);
    EXPECT_TRUE(caption.has_colour) << "caption written in its colour";
    EXPECT_TRUE(caption.none_darker) << "no dark text on the dark background";
    EXPECT_TRUE(caption.none_lighter);
  }
}

// Light, whether said so or by a missing or malformed value, paints exactly
// as the system colours always have; a dark value paints otherwise.
TEST_F(ColourScheme, LightThemeIsPixelForPixelTheSystemColours) {
  ui::TMenuItem* item = AddItem(L"Wg Mixed 123");
  ui::TMenuItem* disabled = AddItem(L"Empty...");
  disabled->SetEnabled(false);
  const COLORREF menu = GetSysColor(COLOR_MENU), highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), highlight_text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  enum Value { Missing, One, Two, Text };
  for (Value v : {Missing, One, Two, Text}) {
    SCOPED_TRACE(testing::Message() << "value kind " << v);
    RegDeleteValueW(Key().get(), ui::AppsUseLightThemeValue);
    if (v == One) SetAppsTheme(1);
    if (v == Two) SetAppsTheme(2);
    if (v == Text)
      RegSetValueExW(Key().get(), ui::AppsUseLightThemeValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"0"),
                     2 * sizeof(wchar_t));
    SettingChanged();
    EXPECT_EQ(E().Scheme(), ui::LightScheme);
    struct Case {
      ui::TMenuItem* item;
      UINT state;
      COLORREF background, text;
    } cases[] = {
        {item, 0, menu, text}, {item, ODS_SELECTED, highlight, highlight_text}, {disabled, ODS_GRAYED, menu, text}};
    for (const Case& c : cases) {
      Surface painted(200, E().Painter().ItemHeight), expected(200, E().Painter().ItemHeight);
      Paint(c.item, painted, c.state);
      Reference(expected, c.item, c.background, c.text);
      EXPECT_TRUE(painted.SameAs(expected)) << ui::ToUtf8(c.item->Caption()) << " state " << c.state;
    }
  }
  SetAppsTheme(0);
  SettingChanged();
  Surface painted(200, E().Painter().ItemHeight), light(200, E().Painter().ItemHeight);
  Paint(item, painted, 0);
  Reference(light, item, menu, text);
  EXPECT_FALSE(painted.SameAs(light)) << "the dark theme paints otherwise";
}

// Through the real menu loop: open in dark, switch to light while running
// (the value set to 1, the setting change sent), open again: light.
TEST_F(ColourScheme, RealMenuFollowsASwitchBetweenPaints) {
  auto* item = static_cast<TTrayItem*>(host_->M->Items()->Insert(0, std::make_unique<TTrayItem>(L"Documents")));
  item->IconIndex = menutext::NoIcon;
  E().MakeOwnerDrawn(host_->M->Items());
  const int h = E().Painter().ItemHeight;
  Surface painted(200, h);
  COLORREF outside = RGB(1, 2, 3);  // beyond the item's width: the background expected
  bool drawn = false;
  host_->Window->SetMessageHandler(WM_DRAWITEM, [&](ui::TMessage& m) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
    E().DrawMenuItem(dis);
    if (dis->itemID == item->Command() && !(dis->itemState & ODS_SELECTED)) {
      const RECT& r = dis->rcItem;
      painted.Fill(outside);
      BitBlt(painted.dc(), 0, 0, std::min<int>(200, r.right - r.left), h, dis->hDC, r.left, r.top, SRCCOPY);
      drawn = true;
    }
    m.Result = TRUE;
  });
  auto open = [&] {
    drawn = false;
    testsupport::TimerScript script({[&] {
      EndMenu();
      return true;
    }});
    SetForegroundWindow(host_->Handle());
    host_->M->Popup(40, 40, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, host_->Handle());
  };

  SetAppsTheme(0);
  SettingChanged();
  outside = kDarkMenu;
  open();
  ASSERT_TRUE(drawn);
  EXPECT_EQ(painted.At(1, 1), kDarkMenu);
  EXPECT_TRUE(Caption(painted, kDarkMenu, kDarkText).has_colour);
  EXPECT_TRUE(Caption(painted, kDarkMenu, kDarkText).none_darker);

  SetAppsTheme(1);
  SettingChanged();
  const COLORREF menu = GetSysColor(COLOR_MENU);
  outside = menu;
  open();
  ASSERT_TRUE(drawn);
  EXPECT_EQ(painted.At(1, 1), menu);
  Surface expected(200, h);
  Reference(expected, item, menu, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_TRUE(painted.SameAs(expected)) << "the light picture of old";
}

// Only the apps theme, high contrast and a change of the system colours make
// the scheme be read again; other setting changes leave it.
TEST_F(ColourScheme, OnlyColourSettingsAreFollowed) {
  SetAppsTheme(0);
  SettingChanged(L"intl");
  SettingChanged(nullptr, SPI_SETWORKAREA);
  SettingChanged(L"Environment");
  EXPECT_EQ(E().Scheme(), ui::LightScheme) << "not read again yet";
  SendMessageW(host_->Handle(), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(E().Scheme(), ui::DarkScheme);
  SetAppsTheme(1);
  SettingChanged(nullptr, SPI_SETHIGHCONTRAST);
  EXPECT_EQ(E().Scheme(), ui::LightScheme);
}

// High contrast paints in the system colours whatever the apps theme says.
// Wine cannot switch high contrast on (its answer is always off, which the
// real query shows), so its answer is replaced here.
namespace {
bool high_contrast = false;
bool HighContrastAnswer() { return high_contrast; }
}  // namespace

TEST_F(ColourScheme, HighContrastTakesTheSystemColours) {
  EXPECT_FALSE(ui::HighContrastOn()) << "the system's answer";
  ui::TMenuItem* item = AddItem(L"Documents");
  SetAppsTheme(0);
  high_contrast = true;
  ui::SetHighContrastQuery(&HighContrastAnswer);
  SettingChanged(nullptr, SPI_SETHIGHCONTRAST);
  EXPECT_EQ(E().Scheme(), ui::HighContrastScheme);
  for (UINT state : {0u, static_cast<UINT>(ODS_SELECTED)}) {
    bool selected = state == ODS_SELECTED;
    Surface painted(200, E().Painter().ItemHeight), expected(200, E().Painter().ItemHeight);
    Paint(item, painted, state);
    Reference(expected, item, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU),
              GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    EXPECT_TRUE(painted.SameAs(expected)) << "state " << state;
  }
  high_contrast = false;
  SettingChanged(nullptr, SPI_SETHIGHCONTRAST);
  EXPECT_EQ(E().Scheme(), ui::DarkScheme) << "the apps theme again once high contrast is off";
  ui::SetHighContrastQuery(nullptr);
}

// Each scheme has its own icon bitmaps, drawn on its own colours and made
// once: switching back and forth makes none again and never shows an icon on
// the other scheme's background, even for items prepared before the switch.
TEST_F(ColourScheme, IconBitmapsPerSchemeMadeOnce) {
  ASSERT_GT(ImageList_GetImageCount(host_->ImageList), 2);
  ui::TMenuItem* item = AddItem(L"icon", 1, 2);
  auto& normal = E().Painter().NormalIconBitmaps;
  auto& selected = E().Painter().SelectedIconBitmaps;
  ASSERT_TRUE(normal[ui::LightScheme][1]);
  ASSERT_TRUE(selected[ui::LightScheme][2]);
  EXPECT_FALSE(normal[ui::DarkScheme][1]);
  ui::TBitmap* light_normal = normal[ui::LightScheme][1].get();
  ui::TBitmap* light_selected = selected[ui::LightScheme][2].get();

  SetAppsTheme(0);
  SettingChanged();
  // Painted in the dark before it was prepared for it: its dark bitmaps are made then.
  Surface s(200, E().Painter().ItemHeight);
  Paint(item, s, 0);
  ASSERT_TRUE(normal[ui::DarkScheme][1]);
  EXPECT_TRUE(IconAreaIs(s, *normal[ui::DarkScheme][1]));
  Paint(item, s, ODS_SELECTED);
  ASSERT_TRUE(selected[ui::DarkScheme][2]);
  EXPECT_TRUE(IconAreaIs(s, *selected[ui::DarkScheme][2]));
  ui::TBitmap reference;
  E().Painter().MakeIconBitmap(kDarkMenu, 1, reference);
  EXPECT_TRUE(SameBitmaps(*normal[ui::DarkScheme][1], reference)) << "the icon on the dark menu colour";
  EXPECT_FALSE(SameBitmaps(*normal[ui::DarkScheme][1], *light_normal));
  EXPECT_FALSE(SameBitmaps(*selected[ui::DarkScheme][2], *light_selected));
  ui::TBitmap* dark_normal = normal[ui::DarkScheme][1].get();
  ui::TBitmap* dark_selected = selected[ui::DarkScheme][2].get();

  // The dark bitmaps of the other items (the Links item's index 0).
  E().MakeOwnerDrawn(host_->M->Items());
  EXPECT_EQ(normal[ui::DarkScheme][1].get(), dark_normal);
  const long gui = ui::LiveGuiObjects();
  for (DWORD light : {1u, 0u, 1u}) {
    SetAppsTheme(light);
    SettingChanged();
    E().MakeOwnerDrawn(host_->M->Items());
    Paint(item, s, 0);
    Paint(item, s, ODS_SELECTED);
  }
  EXPECT_EQ(normal[ui::LightScheme][1].get(), light_normal);
  EXPECT_EQ(selected[ui::LightScheme][2].get(), light_selected);
  EXPECT_EQ(normal[ui::DarkScheme][1].get(), dark_normal);
  EXPECT_EQ(selected[ui::DarkScheme][2].get(), dark_selected);
  EXPECT_EQ(ui::LiveGuiObjects(), gui) << "no bitmap made again";
  Paint(item, s, 0);
  EXPECT_TRUE(IconAreaIs(s, *light_normal)) << "back in the light, the light bitmap";
}

// A change of the system colours in the light scheme draws its icons again on
// the new menu colour.
TEST_F(ColourScheme, NewSystemColoursRedrawTheIcons) {
  ui::TMenuItem* item = AddItem(L"icon", 1, 2);
  const COLORREF old_menu = GetSysColor(COLOR_MENU);
  const COLORREF new_menu = old_menu == RGB(200, 180, 160) ? RGB(160, 180, 200) : RGB(200, 180, 160);
  INT element = COLOR_MENU;
  ASSERT_TRUE(SetSysColors(1, &element, &new_menu));
  SendMessageW(host_->Handle(), WM_SYSCOLORCHANGE, 0, 0);
  Surface s(200, E().Painter().ItemHeight);
  Paint(item, s, 0);
  SetSysColors(1, &element, &old_menu);
  SendMessageW(host_->Handle(), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(s.At(1, 1), new_menu);
  ui::TBitmap reference;
  E().Painter().MakeIconBitmap(new_menu, 1, reference);
  EXPECT_TRUE(IconAreaIs(s, reference)) << "the icon on the new menu colour";
}
