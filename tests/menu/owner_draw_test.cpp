// Owner drawing: the switch of every item but the separators, the icon
// bitmap caches, measuring, and what DrawMenuItem paints where.
#include "menu_fixture.h"

#include "menu/CaptionFonts.h"

#include <commctrl.h>

#include <algorithm>

using namespace menutest;

namespace {

// The lookup is by identifier, not position, so one call on the root menu also finds items in its
// submenus. The caller tests single bits of the result, such as MFT_OWNERDRAW or MFT_SEPARATOR.
UINT ItemType(HMENU menu, UINT command) {
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_FTYPE | MIIM_ID;
  if (!GetMenuItemInfoW(menu, command, FALSE, &mii)) return 0xFFFFFFFF;
  return mii.fType;
}

// A 24-bit memory canvas that a draw request paints into.
class Surface {
 public:
  // The bitmap stays selected in dc_ for the whole life of the object, so the painter under test
  // and At work on the same pixels. Each pixel takes 32 bits, and the negative height puts row 0
  // at the top.
  Surface(int w, int h) : w_(w), h_(h) {
    ui::WindowDC screen(nullptr);
    dc_.reset(CreateCompatibleDC(screen.get()));
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bmp_.reset(CreateDIBSection(dc_.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    old_ = SelectObject(dc_.get(), bmp_.get());
    // A colour the tests do not expect from any paint: pixels the painter leaves alone keep it and
    // show up in the comparisons.
    Fill(RGB(1, 2, 3));
  }
  // GDI will not delete a bitmap that is still selected in a device context. The old one goes back
  // here, before the members are destroyed, bmp_ first and then dc_.
  ~Surface() { SelectObject(dc_.get(), old_); }
  HDC dc() const { return dc_.get(); }
  COLORREF At(int x, int y) const { return GetPixel(dc_.get(), x, y); }
  void Fill(COLORREF c) {
    ui::UniqueBrush b(CreateSolidBrush(c));
    RECT r{0, 0, w_, h_};
    FillRect(dc_.get(), &r, b.get());
  }
  // Whether any pixel of the rectangle differs from c.
  bool AnyOtherThan(const RECT& r, COLORREF c) const {
    // Right and bottom are exclusive, as in GDI: a rectangle from 18 to 21 looks at columns 18, 19
    // and 20. An empty rectangle gives false.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (At(x, y) != c) return true;
    return false;
  }

 private:
  int w_, h_;
  ui::UniqueMemDC dc_;
  ui::UniqueBitmap bmp_;
  HGDIOBJ old_;
};

// The bitmap is selected into a DC of its own for just this one read. The scope ends before the DC
// goes, which leaves the bitmap free to be selected elsewhere: GDI allows a bitmap in one DC at a
// time.
COLORREF BitmapPixel(const ui::TBitmap& bitmap, int x, int y) {
  ui::WindowDC screen(nullptr);
  ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
  ui::SelectScope s(dc.get(), bitmap.Handle());
  return GetPixel(dc.get(), x, y);
}

// Builds by hand the structure that WM_DRAWITEM carries, so a test can call DrawMenuItem with no
// menu open. The engine gets the item by its identifier alone; a null item is sent as 0xFFF0.
DRAWITEMSTRUCT DrawRequest(ui::TMenuItem* item, HDC dc, RECT r, bool selected) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_MENU;
  dis.itemID = item ? item->Command() : 0xFFF0;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = selected ? ODS_SELECTED : 0;
  dis.hDC = dc;
  dis.rcItem = r;
  return dis;
}

}  // namespace

class OwnerDraw : public MenuEngineTest {};

// One pass of MakeOwnerDrawn over the whole tree must switch the items but leave both separators,
// the one in the main menu and the one added to Links, as plain separators.
TEST_F(OwnerDraw, EveryItemButTheSeparatorsKeepingIdsAndSubmenus) {
  testsupport::TempDir dir;
  dir.MakeDir(L"sub");
  dir.MakeFile(L"f.txt");
  TShellObjectItem* f = AddFolder(dir.Path());
  auto* line = static_cast<TTrayItem*>(host_->MenuItemLinks->Add(std::make_unique<TTrayItem>(L"-")));
  auto* link = static_cast<TTrayItem*>(host_->MenuItemLinks->Add(std::make_unique<TTrayItem>(L"link")));
  E().MakeOwnerDrawn(host_->M->Items());
  // The folder is filled after the switch, so the items this call adds must come out owner drawn
  // without another pass of MakeOwnerDrawn.
  E().FillFolderMenu(f);
  HMENU root = host_->M->Handle();
  // The casts give every element the same pointer type, which a braced list in a range-for needs.
  // f->Item(0)->Item(0) is the child that the folder \"sub\" already holds when only its parent
  // has been filled.
  for (ui::TMenuItem* item :
       {static_cast<ui::TMenuItem*>(f), f->Item(0), f->Item(0)->Item(0), f->Item(1), host_->MenuItemLinks,
        static_cast<ui::TMenuItem*>(link), host_->MenuItemSettings, host_->MenuItemExit}) {
    EXPECT_TRUE(ItemType(root, item->Command()) & MFT_OWNERDRAW) << ui::ToUtf8(item->Caption());
  }
  EXPECT_TRUE(ItemType(root, host_->Separator->Command()) & MFT_SEPARATOR);
  EXPECT_FALSE(ItemType(root, host_->Separator->Command()) & MFT_OWNERDRAW);
  EXPECT_TRUE(ItemType(root, line->Command()) & MFT_SEPARATOR);
  // The submenus stay where they were.
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_SUBMENU;
  ASSERT_TRUE(GetMenuItemInfoW(root, f->Command(), FALSE, &mii));
  EXPECT_EQ(mii.hSubMenu, f->Handle());
  EXPECT_NE(mii.hSubMenu, nullptr);
}

// The three items separate the rules for the two caches. 3/4 is the plain case; -100/9999 must
// leave slot 9999 empty although its selected index is valid; 10001/10000 must still fill slot
// 10000.
TEST_F(OwnerDraw, IconBitmapsAreMadeOncePerIndex) {
  auto item = std::make_unique<TTrayItem>(L"x");
  item->IconIndex = 3;
  item->OpenIconIndex = 4;
  auto* a = static_cast<TTrayItem*>(host_->MenuItemLinks->Add(std::move(item)));
  auto none = std::make_unique<TTrayItem>(L"none");
  none->IconIndex = -100;
  none->OpenIconIndex = 9999;
  host_->MenuItemLinks->Add(std::move(none));
  auto big = std::make_unique<TTrayItem>(L"big");
  big->IconIndex = 10001;
  big->OpenIconIndex = 10000;
  host_->MenuItemLinks->Add(std::move(big));
  // Both slots are emptied first, so that what stands in 9999 afterwards can only come from the
  // MakeOwnerDrawn call below.
  E().Painter().NormalIconBitmaps[ui::LightScheme][9999].reset();
  E().Painter().SelectedIconBitmaps[ui::LightScheme][9999].reset();
  E().MakeOwnerDrawn(host_->M->Items());
  ASSERT_TRUE(E().Painter().NormalIconBitmaps[ui::LightScheme][3]);
  ASSERT_TRUE(E().Painter().SelectedIconBitmaps[ui::LightScheme][4]);
  EXPECT_FALSE(E().Painter().SelectedIconBitmaps[ui::LightScheme][9999]) << "a negative Tag gets no bitmaps";
  EXPECT_TRUE(E().Painter().SelectedIconBitmaps[ui::LightScheme][10000]) << "the selected index is looked at on its own";
  EXPECT_EQ(E().Painter().NormalIconBitmaps[ui::LightScheme][3]->Width(), 16);
  EXPECT_EQ(E().Painter().NormalIconBitmaps[ui::LightScheme][3]->Height(), 16);
  // The address is kept to compare after a second pass. The same pointer shows the bitmap was not
  // replaced, and the unchanged count of GUI objects shows nothing was made beside it.
  ui::TBitmap* made = E().Painter().NormalIconBitmaps[ui::LightScheme][3].get();
  long gui = ui::LiveGuiObjects();
  a->IconIndex = 3;
  E().MakeOwnerDrawn(host_->M->Items());
  EXPECT_EQ(E().Painter().NormalIconBitmaps[ui::LightScheme][3].get(), made);
  EXPECT_EQ(ui::LiveGuiObjects(), gui);
}

// An index beyond the image list must still give a 16 by 16 bitmap, filled with the colour alone.
// A real index must change at least one of those 256 pixels.
TEST_F(OwnerDraw, IconBitmapIsTheIconOnItsColour) {
  ui::TBitmap plain, icon;
  COLORREF colour = RGB(10, 200, 30);
  E().Painter().MakeIconBitmap(colour, 100000, plain);  // not in the image list
  EXPECT_EQ(plain.Width(), 16);
  bool all_colour = true;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) all_colour &= BitmapPixel(plain, x, y) == colour;
  EXPECT_TRUE(all_colour);
  // Index 1 exists only if the list holds two images or more; with fewer, the second bitmap would
  // be as plain as the first.
  ASSERT_GT(ImageList_GetImageCount(host_->ImageList), 1);
  E().Painter().MakeIconBitmap(colour, 1, icon);
  bool other = false;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) other |= BitmapPixel(icon, x, y) != colour;
  EXPECT_TRUE(other);
}

// The expected width comes from the host's own measuring canvas, so the test holds whichever face
// that canvas is set to. The height is the painter's ItemHeight for each item, whatever its
// caption.
TEST_F(OwnerDraw, MeasureIsTextWidthPlus24ByItemHeight) {
  auto p = PlaceholderItem();
  ui::TMenuItem* placeholder = host_->MenuItemLinks->Add(std::move(p));
  for (ui::TMenuItem* item : {placeholder, host_->MenuItemLinks, host_->MenuItemExit}) {
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, item->Command(), 0, 0, 0};  // type, control, id, width, height, data
    E().MeasureMenuItem(&mis);
    EXPECT_EQ(mis.itemWidth, static_cast<UINT>(host_->MeasuringCanvas().TextWidth(item->Caption()) + 24));
    EXPECT_EQ(mis.itemHeight, static_cast<UINT>(E().Painter().ItemHeight));
  }
  // The placeholder's caption has no width, which leaves just the fixed 24 pixels.
  MEASUREITEMSTRUCT empty{ODT_MENU, 0, placeholder->Command(), 0, 0, 0};
  E().MeasureMenuItem(&empty);
  EXPECT_EQ(empty.itemWidth, 24u);
  // An identifier of no tray menu item: nothing is written.
  ui::TMenuItem other_menu_item(L"elsewhere");
  // 77 and 66 are marks: finding them again afterwards shows that the engine wrote neither field.
  MEASUREITEMSTRUCT unknown{ODT_MENU, 0, other_menu_item.Command(), 77, 66, 0};
  E().MeasureMenuItem(&unknown);
  EXPECT_EQ(unknown.itemWidth, 77u);
  EXPECT_EQ(unknown.itemHeight, 66u);
}

TEST_F(OwnerDraw, DrawPaintsBackgroundIconAndRecordsTheSelection) {
  // tag becomes the index of the normal icon and shortcut that of the selected one. As a WORD,
  // shortcut cannot be negative, so the cases without an icon are made through tag.
  auto make = [&](const wchar_t* caption, int tag, WORD shortcut) {
    auto item = std::make_unique<TTrayItem>(caption);
    item->IconIndex = tag;
    item->OpenIconIndex = shortcut;
    return host_->MenuItemLinks->Add(std::move(item));
  };
  ui::TMenuItem* icon_item = make(L"icon", 3, 4);
  ui::TMenuItem* no_icon = make(L"no icon", -1, 0);
  ui::TMenuItem* more = make(L"There is more...", -100, 0);
  // Must come before the table of cases below, which reads the cached bitmaps' addresses that this
  // call fills in.
  E().MakeOwnerDrawn(host_->M->Items());
  const COLORREF menu = GetSysColor(COLOR_MENU), highlight = GetSysColor(COLOR_HIGHLIGHT);
  const RECT r{0, 0, 200, E().Painter().ItemHeight};
  // The 16 by 16 square whose corner is at (2, 2): columns and rows 2 to 17.
  const RECT icon_area{2, 2, 18, 18};

  struct Case {
    ui::TMenuItem* item;
    bool selected, show_icons;
    ui::TBitmap* expected;  // the bitmap at (2, 2), or null for none
  } cases[] = {
      {icon_item, false, true, E().Painter().NormalIconBitmaps[ui::LightScheme][3].get()},
      {icon_item, true, true, E().Painter().SelectedIconBitmaps[ui::LightScheme][4].get()},
      {icon_item, false, false, nullptr},
      {no_icon, false, true, nullptr},
      {more, true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ui::ToUtf8(c.item->Caption()) << (c.selected ? " selected" : "")
                                    << (c.show_icons ? "" : " ShowIcons off"));
    host_->Options.ShowIcons = c.show_icons;
    Surface s(200, E().Painter().ItemHeight);
    // The selection is put on the root before each paint. A selected item must then take its
    // place, while an unselected one must leave the root there.
    E().SetSelectedMenuItem(host_->M->Items());
    DRAWITEMSTRUCT dis = DrawRequest(c.item, s.dc(), r, c.selected);
    E().DrawMenuItem(&dis);
    COLORREF bg = c.selected ? highlight : menu;
    // This point and the bottom right corner lie outside both the icon and the start of the
    // caption, so they show that the background reaches the edges of the row.
    EXPECT_EQ(s.At(1, 1), bg);
    EXPECT_EQ(s.At(199, E().Painter().ItemHeight - 1), bg);
    EXPECT_EQ(E().SelectedMenuItem(), c.selected ? c.item : host_->M->Items());
    if (c.expected) {
      bool same = true;
      // Pixel (x, y) of the cached bitmap must lie at (2 + x, 2 + y) of the row. The whole square
      // is compared, so a shift by one pixel would show.
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) same &= s.At(2 + x, 2 + y) == BitmapPixel(*c.expected, x, y);
      EXPECT_TRUE(same) << "the cached bitmap at (left + 2, top + 2)";
    } else {
      EXPECT_FALSE(s.AnyOtherThan(icon_area, bg)) << "no icon";
    }
    // The caption starts 21 pixels in, whatever the icon.
    EXPECT_FALSE(s.AnyOtherThan(RECT{18, 0, 21, E().Painter().ItemHeight}, bg));
    // Together with the check above: columns 18 to 20 stay background in each case, and the text
    // begins somewhere from column 21 on.
    EXPECT_TRUE(s.AnyOtherThan(RECT{21, 4, 60, E().Painter().ItemHeight}, bg)) << "caption drawn";
  }

  // An identifier of no tray menu item paints nothing.
  Surface s(200, E().Painter().ItemHeight);
  ui::TMenuItem stranger(L"stranger");
  E().SetSelectedMenuItem(host_->M->Items());
  // Asked for as selected, so that an engine that took the identifier for one of its own would
  // both paint and move the selection.
  DRAWITEMSTRUCT dis = DrawRequest(&stranger, s.dc(), r, true);
  E().DrawMenuItem(&dis);
  EXPECT_FALSE(s.AnyOtherThan(RECT{0, 0, 200, E().Painter().ItemHeight}, RGB(1, 2, 3)));
  EXPECT_EQ(E().SelectedMenuItem(), host_->M->Items());
}

// The icon is taller than the space one row gives it, so each of the two items paints the whole of
// it and relies on the menu to clip it to its row. Exit must therefore start the icon above its
// own top: if h were 20, at y = 4, which is 16 pixels higher than its row.
TEST_F(OwnerDraw, ApplicationIconStandsAcrossSettingsAndExit) {
  const int w = 200, h = E().Painter().ItemHeight;
  const COLORREF menu = GetSysColor(COLOR_MENU);
  // Settings in the row 0..h, Exit in the row h..2h: each painted alone.
  Surface settings(w, 2 * h + 40), exit(w, 2 * h + 40);
  // Each surface gets just one of the two rows painted. With the rest in the menu colour on both,
  // a difference inside the icon's square can only come from the icon.
  settings.Fill(menu);
  exit.Fill(menu);
  DRAWITEMSTRUCT a = DrawRequest(host_->MenuItemSettings, settings.dc(), RECT{0, 0, w, h}, false);
  E().DrawMenuItem(&a);
  DRAWITEMSTRUCT b = DrawRequest(host_->MenuItemExit, exit.dc(), RECT{0, h, w, 2 * h}, false);
  E().DrawMenuItem(&b);
  // 32 by 32 pixels, ending one pixel short of the right edge: columns 167 to 198 and rows 4 to 35
  // for a width of 200. The 40 extra rows of the surfaces leave room for it however low ItemHeight
  // is.
  RECT icon{w - 33, 4, w - 1, 36};
  EXPECT_TRUE(settings.AnyOtherThan(icon, menu)) << "the icon is drawn";
  bool same = true;
  for (int y = icon.top; y < icon.bottom; ++y)
    for (int x = icon.left; x < icon.right; ++x) same &= settings.At(x, y) == exit.At(x, y);
  EXPECT_TRUE(same) << "both paint the same picture at the same spot";
  EXPECT_FALSE(settings.AnyOtherThan(RECT{w - 34, 0, w - 33, h}, menu)) << "nothing left of the icon's column";
}

// The caption is written at (left + 21, top + 4) in Options.FontName at 8
// points, opaque on the menu colour: it matches a reference written so, and
// another face gives other pixels.
TEST_F(OwnerDraw, CaptionIsWrittenInTheOptionsFaceAtEightPoints) {
  auto* item = static_cast<TTrayItem*>(host_->MenuItemLinks->Add(std::make_unique<TTrayItem>(L"Wg Mixed 123")));
  item->IconIndex = -100;
  E().MakeOwnerDrawn(host_->M->Items());
  const COLORREF menu = GetSysColor(COLOR_MENU);
  const int w = 200, h = E().Painter().ItemHeight;
  // Only the option changes between paints, with no new MakeOwnerDrawn, so the painter has to
  // follow Options.FontName at each paint.
  auto drawn = [&](const wchar_t* face, Surface& s) {
    host_->Options.FontName = face;
    DRAWITEMSTRUCT dis = DrawRequest(item, s.dc(), RECT{0, 0, w, h}, false);
    E().DrawMenuItem(&dis);
  };
  // The font is declared before the scope that selects it, so the scope ends first and the font is
  // no longer in use when it is destroyed.
  auto reference = [&](const wchar_t* face, Surface& s) {
    s.Fill(menu);
    ui::TFont font;
    font.SetName(face);
    font.SetSize(8);
    ui::SelectScope selected(s.dc(), font.Handle());
    SetTextColor(s.dc(), GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(s.dc(), menu);
    SetBkMode(s.dc(), OPAQUE);
    TextOutW(s.dc(), 21, 4, item->Caption().c_str(), static_cast<int>(item->Caption().size()));
  };
  auto same = [&](const Surface& a, const Surface& b) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (a.At(x, y) != b.At(x, y)) return false;
    return true;
  };
  for (const wchar_t* face : {L"Tahoma", L"Courier New"}) {
    SCOPED_TRACE(ui::ToUtf8(face));
    Surface painted(w, h), expected(w, h);
    drawn(face, painted);
    reference(face, expected);
    EXPECT_TRUE(same(painted, expected));
  }
  // Guards the loop above: if both faces gave the same picture, matching the reference would say
  // nothing about which face was used.
  Surface tahoma(w, h), courier(w, h);
  drawn(L"Tahoma", tahoma);
  drawn(L"Courier New", courier);
  EXPECT_FALSE(same(tahoma, courier)) << "the face is the option's, changed between paints";
}

namespace {

// The system's menu font at the caption font's size (8 points).
ui::UniqueFont MenuFontAtEightPoints() {
  // Windows checks cbSize, so it is set before the call. If the call fails the result is an empty
  // font, which the fixture's SetUp catches.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return {};
  // Serves only to turn 8 points into the height that the painter's fonts use. Width 0 then lets
  // GDI choose the width that suits the new height; weight and the rest stay the system's.
  ui::TFont eight;
  eight.SetSize(8);
  metrics.lfMenuFont.lfHeight = eight.Height();
  metrics.lfMenuFont.lfWidth = 0;
  return ui::UniqueFont(CreateFontIndirectW(&metrics.lfMenuFont));
}

// The width of the text alone. The callers add the 24 pixels that MeasureMenuItem puts on top.
int TextWidthIn(HFONT font, const std::wstring& text) {
  ui::WindowDC screen(nullptr);
  ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
  ui::SelectScope selected(dc.get(), font);
  SIZE size{};
  GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// text at (21, 4) in font, opaque on the menu colour, as an unselected item's
// caption is written.
void WriteCaption(Surface& s, HFONT font, const std::wstring& text) {
  const COLORREF menu = GetSysColor(COLOR_MENU);
  // The whole surface is filled, not just the text's background, because the pictures are compared
  // over the full row.
  s.Fill(menu);
  ui::SelectScope selected(s.dc(), font);
  SetTextColor(s.dc(), GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(s.dc(), menu);
  SetBkMode(s.dc(), OPAQUE);
  TextOutW(s.dc(), 21, 4, text.c_str(), static_cast<int>(text.size()));
}

// Compares everything from the top left corner, not only the caption, so a stray icon or a wrong
// background also counts as a difference.
bool SamePixels(const Surface& a, const Surface& b, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}

}  // namespace

// Fixture: the default face, MS Sans Serif, for painting and measuring, as the
// main form sets it up when that face is installed.
class CaptionFallback : public MenuEngineTest {
 protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    // The face is set in three places that must agree: the option for painting, the measuring
    // canvas for widths, and caption_font_ for the reference pictures.
    host_->Options.FontName = L"MS Sans Serif";
    host_->MeasuringCanvas().Font.SetName(L"MS Sans Serif");
    caption_font_.SetName(L"MS Sans Serif");
    caption_font_.SetSize(8);
    menu_font_ = MenuFontAtEightPoints();
    ASSERT_TRUE(menu_font_);
  }
  ui::TMenuItem* AddItem(const std::wstring& caption) {
    auto* item = static_cast<TTrayItem*>(host_->MenuItemLinks->Add(std::make_unique<TTrayItem>(caption)));
    // A negative index gets no icon, so the row holds nothing but the caption on its background,
    // as WriteCaption draws it.
    item->IconIndex = -100;
    E().MakeOwnerDrawn(host_->M->Items());
    return item;
  }
  UINT Measured(ui::TMenuItem* item) {
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, item->Command(), 0, 0, 0};
    E().MeasureMenuItem(&mis);
    return mis.itemWidth;
  }
  // The row starts at (0, 0) of the surface and is unselected, which puts the caption at (21, 4),
  // the place WriteCaption uses.
  void Paint(ui::TMenuItem* item, Surface& s) {
    DRAWITEMSTRUCT dis = DrawRequest(item, s.dc(), RECT{0, 0, kWidth, E().Painter().ItemHeight}, false);
    E().DrawMenuItem(&dis);
  }

  static constexpr int kWidth = 240;
  ui::TFont caption_font_;
  ui::UniqueFont menu_font_;
};

// Captions in scripts the bitmap face has no glyphs for: measured with the
// menu font's text width and painted exactly as the menu font writes them,
// which is a different picture from the bitmap face's boxes. Where the menu
// face has no glyphs for them either (Wine's Tahoma has no Greek), the face
// the painter found instead takes its place, and that face has them.
TEST_F(CaptionFallback, OtherScriptsAreMeasuredAndPaintedInTheMenuFont) {
  // The third caption mixes Latin and Cyrillic: it is expected in one font as a whole, its Latin
  // letters included, and not in two faces side by side.
  for (const wchar_t* caption : {L"Документы", L"Έγγραφα", L"Docs: Мои файлы"}) {
    SCOPED_TRACE(ui::ToUtf8(caption));
    ui::TMenuItem* item = AddItem(caption);
    const int h = E().Painter().ItemHeight;
    // Declared outside the block below because expected_font merely borrows its handle and is used
    // until the end of the loop's body.
    ui::UniqueFont found;
    HFONT expected_font = menu_font_.get();
    {
      ui::WindowDC screen(nullptr);
      ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
      ui::SelectScope selected(dc.get(), menu_font_.get());
      if (const std::wstring lacking = captionfonts::MissingCharacters(dc.get(), caption); !lacking.empty()) {
        // Asks the painter's own CaptionFonts, with the characters the menu face lacks, so the
        // test follows whichever face is installed here rather than naming one.
        const std::wstring face =
            E().Painter().CaptionFonts().FaceFor(dc.get(), L"MS Sans Serif", caption_font_.Height(), lacking);
        ASSERT_FALSE(face.empty()) << "no face found for what the menu face lacks";
        found.reset(CreateFontW(caption_font_.Height(), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                face.c_str()));
        // This scope is nested in the one for the menu font and ends before it. The check covers
        // the whole caption, not just the lacking characters, since the reference is written in
        // this font alone.
        ui::SelectScope in_found(dc.get(), found.get());
        EXPECT_EQ(captionfonts::MissingCharacters(dc.get(), caption), L"") << ui::ToUtf8(face) << " has them";
        expected_font = found.get();
      }
    }
    EXPECT_EQ(Measured(item), static_cast<UINT>(TextWidthIn(expected_font, caption) + 24));
    Surface painted(kWidth, h), in_menu_font(kWidth, h), in_bitmap_face(kWidth, h);
    Paint(item, painted);
    WriteCaption(in_menu_font, expected_font, caption);
    WriteCaption(in_bitmap_face, caption_font_.Handle(), caption);
    // Without this difference the last check would pass in either face and prove nothing about the
    // choice.
    ASSERT_FALSE(SamePixels(in_menu_font, in_bitmap_face, kWidth, h)) << "the bitmap face draws boxes";
    EXPECT_TRUE(SamePixels(painted, in_menu_font, kWidth, h));
  }
}

// Latin captions keep the options face: the measuring canvas's width and the
// pixels MS Sans Serif writes, selected or not.
TEST_F(CaptionFallback, LatinCaptionsKeepTheOptionsFace) {
  // The last caption adds an accented letter and an ampersand. TextOutW writes the ampersand as it
  // stands, so the painter must neither drop it nor underline the character after it.
  for (const wchar_t* caption : {L"Documents", L"There is more...", L"Settings", L"Caf\u00e9 & Co (1)"}) {
    SCOPED_TRACE(ui::ToUtf8(caption));
    ui::TMenuItem* item = AddItem(caption);
    const int h = E().Painter().ItemHeight;
    EXPECT_EQ(Measured(item), static_cast<UINT>(host_->MeasuringCanvas().TextWidth(caption) + 24));
    Surface painted(kWidth, h), expected(kWidth, h);
    Paint(item, painted);
    WriteCaption(expected, caption_font_.Handle(), caption);
    EXPECT_TRUE(SamePixels(painted, expected, kWidth, h));
  }
}

// The menu font is made at the first caption that needs it and kept: later
// paints and measures make no GDI object that outlives them.
TEST_F(CaptionFallback, MenuFontIsMadeOnceAndKept) {
  ui::TMenuItem* latin = AddItem(L"Documents");
  ui::TMenuItem* cyrillic = AddItem(L"Документы");
  Surface s(kWidth, E().Painter().ItemHeight);
  // A Latin item is painted and measured before counting, so that whatever the first paint makes
  // and keeps is already in the count and the next step can add the menu font alone.
  Paint(latin, s);
  Measured(latin);
  const long before = ui::LiveGuiObjects();
  Paint(cyrillic, s);
  EXPECT_EQ(ui::LiveGuiObjects(), before + 1) << "the menu font, kept";
  for (int i = 0; i < 5; ++i) {
    Paint(cyrillic, s);
    Measured(cyrillic);
    Paint(latin, s);
    Measured(latin);
  }
  EXPECT_EQ(ui::LiveGuiObjects(), before + 1);
}

// Through the real menu loop: the width Windows asks for and the picture it
// has painted for a Cyrillic item come from the menu font.
TEST_F(CaptionFallback, RealMenuMeasuresAndPaintsInTheMenuFont) {
  const std::wstring caption = L"Документы и файлы";
  // Placed at the top of the main menu itself, so it is measured and painted as soon as the menu
  // opens, with no keys to open a submenu.
  auto* item = static_cast<TTrayItem*>(host_->M->Items()->Insert(0, std::make_unique<TTrayItem>(caption)));
  item->IconIndex = -100;
  E().MakeOwnerDrawn(host_->M->Items());
  const int h = E().Painter().ItemHeight;
  UINT measured = 0;
  Surface painted(kWidth, h);
  bool drawn = false;
  host_->Window->SetMessageHandler(WM_MEASUREITEM, [&](ui::TMessage& m) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
    // Every item's request goes on to the engine, because the menu needs them all answered; only
    // this item's width is kept.
    E().MeasureMenuItem(mis);
    if (mis->itemID == item->Command()) measured = mis->itemWidth;
    m.Result = TRUE;
  });
  host_->Window->SetMessageHandler(WM_DRAWITEM, [&](ui::TMessage& m) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
    E().DrawMenuItem(dis);
    // The reference is written in the unselected colours, so a paint of the highlighted row is
    // passed over.
    if (dis->itemID == item->Command() && !(dis->itemState & ODS_SELECTED)) {
      // The item's own pixels, copied from the menu's DC right after painting.
      const RECT& r = dis->rcItem;
      // The real row may be narrower than the surface. If it were 150 pixels wide, columns 150 to
      // 239 would get nothing from the copy and must already have the menu colour, as in the
      // reference.
      painted.Fill(GetSysColor(COLOR_MENU));
      BitBlt(painted.dc(), 0, 0, std::min<int>(kWidth, r.right - r.left), h, dis->hDC, r.left, r.top, SRCCOPY);
      drawn = true;
    }
    m.Result = TRUE;
  });
  // Set up before Popup, which does not return while the menu is open: the step runs from the menu
  // loop and closes it.
  testsupport::TimerScript script({[&] {
    EndMenu();
    return true;
  }});
  SetForegroundWindow(host_->Handle());
  host_->M->Popup(40, 40, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, host_->Handle());
  // Had Windows never asked for this item, measured would still be 0, and the expected width is at
  // least 24.
  EXPECT_EQ(measured, static_cast<UINT>(TextWidthIn(menu_font_.get(), caption) + 24));
  // Stops here if the item was never painted unselected, since the surface would hold only its
  // initial fill.
  ASSERT_TRUE(drawn);
  Surface expected(kWidth, h);
  WriteCaption(expected, menu_font_.get(), caption);
  EXPECT_TRUE(SamePixels(painted, expected, kWidth, h));
}
