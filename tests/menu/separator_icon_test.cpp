// The separator and the application icon of the real tray menu, read off
// the screen while the menu loop runs: at 96, 144 and 192 DPI, in the light
// and the dark scheme, with the desktop's other objects listed and without.
// The separator's rectangle holds only the scheme's colours; the icon stands
// whole inside the popup, beside "Settings" and "Exit" and over neither
// caption, which are both written whole.
#include "menu_fixture.h"

#include <algorithm>
#include <optional>
#include <map>
#include <sstream>

#include "ui/Application.h"
#include "ui/Registry.h"
#include "ui/Theme.h"

using namespace menutest;

namespace {

// A 32-bit memory surface, for the pictures the screen is compared with.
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
  }
  ~Surface() { SelectObject(dc_.get(), old_); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  HDC dc() const { return dc_.get(); }
  COLORREF At(int x, int y) const { return GetPixel(dc_.get(), x, y); }
  void Fill(COLORREF c) {
    ui::UniqueBrush b(CreateSolidBrush(c));
    RECT r{0, 0, w_, h_};
    FillRect(dc_.get(), &r, b.get());
  }

 private:
  int w_, h_;
  ui::UniqueMemDC dc_;
  ui::UniqueBitmap bmp_;
  HGDIOBJ old_;
};

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
  RECT both{};
  return IntersectRect(&both, &a, &b) != FALSE;
}

std::string Text(const RECT& r) {
  std::ostringstream out;
  out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
  return out.str();
}

// How many pixels of area (of a reading) differ from picture, drawn at the
// same size.
int Differing(const Surface& screen, const RECT& area, const Surface& picture) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) n += screen.At(x, y) != picture.At(x - area.left, y - area.top);
  return n;
}

struct Case {
  int dpi;
  ui::ColourScheme scheme;
  bool other_objects;
};

std::string Name(const Case& c) {
  std::ostringstream out;
  out << c.dpi << " DPI, " << (c.scheme == ui::DarkScheme ? "dark" : "light") << ", other objects "
      << (c.other_objects ? "on" : "off");
  return out.str();
}

}  // namespace

class SeparatorAndIcon : public MenuEngineTest {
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
  }
  void TearDown() override {
    ui::TRegistryKey key = Key();
    if (saved_)
      RegSetValueExW(key.get(), ui::AppsUseLightThemeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*saved_),
                     sizeof(DWORD));
    else
      RegDeleteValueW(key.get(), ui::AppsUseLightThemeValue);
    E().SetMonitorMeasures(96, RECT{0, 0, 1024, 768});
    MenuEngineTest::TearDown();
  }
  static ui::TRegistryKey Key() {
    return ui::TRegistryKey::Create(HKEY_CURRENT_USER, ui::PersonalizeKey, KEY_QUERY_VALUE | KEY_SET_VALUE);
  }
  void UseScheme(ui::ColourScheme scheme) {
    DWORD light = scheme == ui::DarkScheme ? 0 : 1;
    RegSetValueExW(Key().get(), ui::AppsUseLightThemeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&light),
                   sizeof light);
    SendMessageW(host_->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  }

  // What the open menu showed: the fixed items' rectangles in the popup
  // (client coordinates, as the menu loop handed them to the painter; the
  // plain separator's is the gap it leaves between its neighbours), the
  // popup's client area and its pixels, read from the popup window itself.
  struct Shown {
    RECT client{};
    RECT separator{}, links{}, settings{}, exit{};
    std::optional<Surface> pixels;
  };

  // Opens the tray menu at (40, 40), waits until each fixed item has been
  // painted and the popup shows "Exit"'s caption as the painter writes it,
  // reads the popup, and closes the menu.
  void OpenAndRead(Shown& shown) {
    std::map<UINT, RECT> drawn;
    host_->Window->SetMessageHandler(WM_DRAWITEM, [&](ui::TMessage& m) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      E().DrawMenuItem(dis);
      drawn[dis->itemID] = dis->rcItem;
      m.Result = TRUE;
    });
    const HWND owner = host_->Handle();
    testsupport::TimerScript script({[&] {
      HWND popup = nullptr;
      const UINT settings_id = host_->MenuItemSettings->Command(), exit_id = host_->MenuItemExit->Command();
      const bool painted = testsupport::WaitFor([&] {
        popup = testsupport::FindOpenPopupMenu();
        return popup && drawn.count(settings_id) && drawn.count(exit_id);
      });
      if (painted) {
        GetClientRect(popup, &shown.client);
        shown.links = drawn[host_->MenuItemLinks->Command()];
        shown.settings = drawn[settings_id];
        shown.exit = drawn[exit_id];
        if (drawn.count(host_->Separator->Command())) {
          shown.separator = drawn[host_->Separator->Command()];
        } else {
          const int index = host_->Separator->MenuIndex();
          ui::TMenuItem* above = index > 0 ? host_->M->Items()->Item(index - 1) : nullptr;
          const RECT top = above && drawn.count(above->Command()) ? drawn[above->Command()] : RECT{};
          shown.separator = RECT{shown.links.left, top.bottom, shown.links.right, shown.links.top};
        }
        // The popup holds what was painted once "Exit"'s caption shows.
        const RECT exit_caption = CaptionOn(host_->MenuItemExit, shown.exit);
        Surface expected(exit_caption.right - exit_caption.left, exit_caption.bottom - exit_caption.top);
        WriteCaption(expected, host_->MenuItemExit);
        testsupport::WaitFor([&] {
          shown.pixels.emplace(shown.client.right, shown.client.bottom);
          ui::WindowDC window(popup);
          BitBlt(shown.pixels->dc(), 0, 0, shown.client.right, shown.client.bottom, window.get(), 0, 0, SRCCOPY);
          return Differing(*shown.pixels, exit_caption, expected) == 0;
        });
      }
      EndMenu();
      return true;
    }});
    SetCursorPos(1010, 750);  // away from where the menu opens
    SetForegroundWindow(owner);
    host_->M->Popup(40, 40, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, owner);
    testsupport::WaitFor([&] { return script.Done() && !testsupport::FindOpenPopupMenu(); });
  }

  // Where the painter writes item's caption when its rectangle on the
  // screen is item_rect.
  RECT CaptionOn(ui::TMenuItem* item, const RECT& item_rect) {
    ui::WindowDC screen(nullptr);
    ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
    return E().Painter().CaptionRect(dc.get(), item, item_rect);
  }

  // item's caption, unselected, as the painter writes it: opaque in the
  // scheme's colours, in the caption font, from the surface's corner.
  void WriteCaption(Surface& s, ui::TMenuItem* item) {
    const ui::MenuColours colours = ui::MenuColoursFor(E().Painter().Scheme());
    s.Fill(colours.menu);
    ui::SelectScope selected(s.dc(), E().Painter().CaptionFont());
    SetTextColor(s.dc(), colours.text);
    SetBkColor(s.dc(), colours.menu);
    SetBkMode(s.dc(), OPAQUE);
    TextOutW(s.dc(), 0, 0, item->Caption().c_str(), static_cast<int>(item->Caption().size()));
  }

  // The separator as shown: only the menu colour and the separator's two
  // lines, the line drawn.
  void ExpectSeparatorInSchemeColours(const Shown& shown, ui::ColourScheme scheme) {
    const ui::MenuColours colours = ui::MenuColoursFor(scheme);
    const auto [shadow, light] = E().Painter().SeparatorColours();
    const RECT& separator = shown.separator;
    ASSERT_GT(separator.bottom, separator.top);
    int foreign = 0, line = 0;
    for (int y = separator.top; y < separator.bottom; ++y)
      for (int x = separator.left; x < separator.right; ++x) {
        const COLORREF at = shown.pixels->At(x, y);
        foreign += at != colours.menu && at != shadow && at != light;
        line += at == shadow;
      }
    EXPECT_EQ(foreign, 0) << "pixels of other colours in the separator " << Text(shown.separator);
    EXPECT_GT(line, 0) << "the separator's line";
  }

  std::optional<DWORD> saved_;
};

TEST_F(SeparatorAndIcon, DrawnForTheDpiAndTheSchemeBesideTheCaptions) {
  ASSERT_TRUE(ui::Application().Icon());
  const Case cases[] = {
      {96, ui::LightScheme, true},   {96, ui::DarkScheme, true},   {144, ui::LightScheme, true},
      {144, ui::DarkScheme, true},   {192, ui::LightScheme, true}, {192, ui::DarkScheme, true},
      {96, ui::DarkScheme, false},   {144, ui::DarkScheme, false}, {192, ui::DarkScheme, false},
      {192, ui::LightScheme, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c));
    UseScheme(c.scheme);
    ASSERT_EQ(E().Scheme(), c.scheme);
    host_->Options.ShowOtherObjectsThanDrives = c.other_objects;
    E().SetMonitorMeasures(c.dpi, RECT{0, 0, 1024, 768});
    E().BuildRootMenu();
    Shown shown;
    OpenAndRead(shown);
    ASSERT_TRUE(shown.pixels) << "the menu was not painted";
    const Surface& pixels = *shown.pixels;
    const ui::MenuColours colours = ui::MenuColoursFor(c.scheme);

    ExpectSeparatorInSchemeColours(shown, c.scheme);

    // The icon: whole, inside the popup's client area and the two rows,
    // over neither caption nor any other row, the same picture drawn from
    // either item.
    const RECT icon = E().Painter().ApplicationIconRect(host_->MenuItemSettings, shown.settings);
    const RECT from_exit = E().Painter().ApplicationIconRect(host_->MenuItemExit, shown.exit);
    EXPECT_TRUE(EqualRect(&icon, &from_exit)) << Text(icon) << " from Settings, " << Text(from_exit) << " from Exit";
    const RECT rows{shown.settings.left, shown.settings.top, shown.exit.right, shown.exit.bottom};
    EXPECT_TRUE(Inside(icon, shown.client)) << Text(icon) << " in the client area " << Text(shown.client);
    EXPECT_TRUE(Inside(icon, rows)) << Text(icon) << " in the rows " << Text(rows);
    const int size = icon.right - icon.left;
    EXPECT_GE(size, std::min<long>(ui::ScaleForDpi(32, c.dpi), rows.bottom - rows.top - ui::ScaleForDpi(4, c.dpi)));
    Surface expected_icon(size, size);
    expected_icon.Fill(colours.menu);
    DrawIconEx(expected_icon.dc(), 0, 0, ui::Application().Icon(), size, size, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(Differing(pixels, (icon), expected_icon), 0) << "the icon as drawn alone";

    for (ui::TMenuItem* item : {host_->MenuItemSettings, host_->MenuItemExit}) {
      SCOPED_TRACE(ui::ToUtf8(item->Caption()));
      const RECT item_rect = item == host_->MenuItemExit ? shown.exit : shown.settings;
      const RECT caption = CaptionOn(item, item_rect);
      EXPECT_FALSE(Overlap(caption, icon)) << "caption " << Text(caption) << ", icon " << Text(icon);
      EXPECT_TRUE(Inside(caption, item_rect)) << Text(caption) << " in " << Text(item_rect);
      Surface expected(caption.right - caption.left, caption.bottom - caption.top);
      WriteCaption(expected, item);
      EXPECT_EQ(Differing(pixels, (caption), expected), 0) << "the caption written whole";
    }
  }
}

// Built in the light scheme, where the system draws the separators, then
// switched to dark while the program runs: the built separators are drawn
// in the dark scheme's colours at the next opening.
TEST_F(SeparatorAndIcon, SeparatorsBuiltInTheLightSchemeTurnDarkWithTheScheme) {
  UseScheme(ui::LightScheme);
  E().BuildRootMenu();
  EXPECT_FALSE(host_->Separator->OwnerDraw()) << "the system's in the light scheme";
  UseScheme(ui::DarkScheme);
  ASSERT_EQ(E().Scheme(), ui::DarkScheme);
  Shown shown;
  OpenAndRead(shown);
  ASSERT_TRUE(shown.pixels) << "the menu was not painted";
  ExpectSeparatorInSchemeColours(shown, ui::DarkScheme);
}
