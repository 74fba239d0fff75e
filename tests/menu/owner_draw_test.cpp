// Owner drawing: the switch of every item but the separators, the icon
// bitmap caches, measuring, and what DrawMenuItem paints where.
#include "menu_fixture.h"

#include <commctrl.h>

using namespace menutest;

namespace {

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
  HDC dc() const { return dc_.get(); }
  COLORREF At(int x, int y) const { return GetPixel(dc_.get(), x, y); }
  void Fill(COLORREF c) {
    ui::UniqueBrush b(CreateSolidBrush(c));
    RECT r{0, 0, w_, h_};
    FillRect(dc_.get(), &r, b.get());
  }
  // Whether any pixel of the rectangle differs from c.
  bool AnyOtherThan(const RECT& r, COLORREF c) const {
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

COLORREF BitmapPixel(const ui::TBitmap& bitmap, int x, int y) {
  ui::WindowDC screen(nullptr);
  ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
  ui::SelectScope s(dc.get(), bitmap.Handle());
  return GetPixel(dc.get(), x, y);
}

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

TEST_F(OwnerDraw, EveryItemButTheSeparatorsKeepingIdsAndSubmenus) {
  testsupport::TempDir dir;
  dir.MakeDir(L"sub");
  dir.MakeFile(L"f.txt");
  TSpecialMenuItem* f = AddFolder(dir.Path());
  ui::TMenuItem* line = host_->MenuItemLinks->Add(std::make_unique<ui::TMenuItem>(L"-"));
  ui::TMenuItem* link = host_->MenuItemLinks->Add(std::make_unique<ui::TMenuItem>(L"link"));
  E().MakeOwnerDrawn(host_->M->Items());
  E().FillFolderMenu(f);
  HMENU root = host_->M->Handle();
  for (ui::TMenuItem* item : {static_cast<ui::TMenuItem*>(f), f->Item(0), f->Item(0)->Item(0), f->Item(1),
                              host_->MenuItemLinks, link, host_->MenuItemSettings, host_->MenuItemExit}) {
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

TEST_F(OwnerDraw, IconBitmapsAreMadeOncePerIndex) {
  auto item = std::make_unique<ui::TMenuItem>(L"x");
  item->Tag = 3;
  item->ShortCut = 4;
  ui::TMenuItem* a = host_->MenuItemLinks->Add(std::move(item));
  auto none = std::make_unique<ui::TMenuItem>(L"none");
  none->Tag = -100;
  none->ShortCut = 9999;
  host_->MenuItemLinks->Add(std::move(none));
  auto big = std::make_unique<ui::TMenuItem>(L"big");
  big->Tag = 10001;
  big->ShortCut = 10000;
  host_->MenuItemLinks->Add(std::move(big));
  E().NormalIconBitmaps[9999].reset();
  E().SelectedIconBitmaps[9999].reset();
  E().MakeOwnerDrawn(host_->M->Items());
  ASSERT_TRUE(E().NormalIconBitmaps[3]);
  ASSERT_TRUE(E().SelectedIconBitmaps[4]);
  EXPECT_FALSE(E().SelectedIconBitmaps[9999]) << "a negative Tag gets no bitmaps";
  EXPECT_TRUE(E().SelectedIconBitmaps[10000]) << "the selected index is looked at on its own";
  EXPECT_EQ(E().NormalIconBitmaps[3]->Width(), 16);
  EXPECT_EQ(E().NormalIconBitmaps[3]->Height(), 16);
  ui::TBitmap* made = E().NormalIconBitmaps[3].get();
  long gui = ui::LiveGuiObjects();
  a->Tag = 3;
  E().MakeOwnerDrawn(host_->M->Items());
  EXPECT_EQ(E().NormalIconBitmaps[3].get(), made);
  EXPECT_EQ(ui::LiveGuiObjects(), gui);
}

TEST_F(OwnerDraw, IconBitmapIsTheIconOnItsColour) {
  ui::TBitmap plain, icon;
  COLORREF colour = RGB(10, 200, 30);
  E().MakeIconBitmap(colour, 100000, plain);  // not in the image list
  EXPECT_EQ(plain.Width(), 16);
  bool all_colour = true;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) all_colour &= BitmapPixel(plain, x, y) == colour;
  EXPECT_TRUE(all_colour);
  ASSERT_GT(ImageList_GetImageCount(host_->ImageList), 1);
  E().MakeIconBitmap(colour, 1, icon);
  bool other = false;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) other |= BitmapPixel(icon, x, y) != colour;
  EXPECT_TRUE(other);
}

TEST_F(OwnerDraw, MeasureIsTextWidthPlus24ByItemHeight) {
  auto p = PlaceholderItem();
  ui::TMenuItem* placeholder = host_->MenuItemLinks->Add(std::move(p));
  for (ui::TMenuItem* item : {placeholder, host_->MenuItemLinks, host_->MenuItemExit}) {
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, item->Command(), 0, 0, 0};  // type, control, id, width, height, data
    E().MeasureMenuItem(&mis);
    EXPECT_EQ(mis.itemWidth, static_cast<UINT>(host_->MeasuringCanvas().TextWidth(item->Caption()) + 24));
    EXPECT_EQ(mis.itemHeight, static_cast<UINT>(E().ItemHeight));
  }
  MEASUREITEMSTRUCT empty{ODT_MENU, 0, placeholder->Command(), 0, 0, 0};
  E().MeasureMenuItem(&empty);
  EXPECT_EQ(empty.itemWidth, 24u);
  // An identifier of no tray menu item: nothing is written.
  ui::TMenuItem other_menu_item(L"elsewhere");
  MEASUREITEMSTRUCT unknown{ODT_MENU, 0, other_menu_item.Command(), 77, 66, 0};
  E().MeasureMenuItem(&unknown);
  EXPECT_EQ(unknown.itemWidth, 77u);
  EXPECT_EQ(unknown.itemHeight, 66u);
}

TEST_F(OwnerDraw, DrawPaintsBackgroundIconAndRecordsTheSelection) {
  auto make = [&](const wchar_t* caption, int tag, WORD shortcut) {
    auto item = std::make_unique<ui::TMenuItem>(caption);
    item->Tag = tag;
    item->ShortCut = shortcut;
    return host_->MenuItemLinks->Add(std::move(item));
  };
  ui::TMenuItem* icon_item = make(L"icon", 3, 4);
  ui::TMenuItem* no_icon = make(L"no icon", -1, 0);
  ui::TMenuItem* more = make(L"There is more...", -100, 0);
  E().MakeOwnerDrawn(host_->M->Items());
  const COLORREF menu = GetSysColor(COLOR_MENU), highlight = GetSysColor(COLOR_HIGHLIGHT);
  const RECT r{0, 0, 200, E().ItemHeight};
  const RECT icon_area{2, 2, 18, 18};

  struct Case {
    ui::TMenuItem* item;
    bool selected, show_icons;
    ui::TBitmap* expected;  // the bitmap at (2, 2), or null for none
  } cases[] = {
      {icon_item, false, true, E().NormalIconBitmaps[3].get()},
      {icon_item, true, true, E().SelectedIconBitmaps[4].get()},
      {icon_item, false, false, nullptr},
      {no_icon, false, true, nullptr},
      {more, true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ui::ToUtf8(c.item->Caption()) << (c.selected ? " selected" : "")
                                    << (c.show_icons ? "" : " ShowIcons off"));
    Options.ShowIcons = c.show_icons;
    Surface s(200, E().ItemHeight);
    E().SelectedMenuItem = host_->M->Items();
    DRAWITEMSTRUCT dis = DrawRequest(c.item, s.dc(), r, c.selected);
    E().DrawMenuItem(&dis);
    COLORREF bg = c.selected ? highlight : menu;
    EXPECT_EQ(s.At(1, 1), bg);
    EXPECT_EQ(s.At(199, E().ItemHeight - 1), bg);
    EXPECT_EQ(E().SelectedMenuItem, c.selected ? c.item : host_->M->Items());
    if (c.expected) {
      bool same = true;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) same &= s.At(2 + x, 2 + y) == BitmapPixel(*c.expected, x, y);
      EXPECT_TRUE(same) << "the cached bitmap at (left + 2, top + 2)";
    } else {
      EXPECT_FALSE(s.AnyOtherThan(icon_area, bg)) << "no icon";
    }
    // The caption starts 21 pixels in, whatever the icon.
    EXPECT_FALSE(s.AnyOtherThan(RECT{18, 0, 21, E().ItemHeight}, bg));
    EXPECT_TRUE(s.AnyOtherThan(RECT{21, 4, 60, E().ItemHeight}, bg)) << "caption drawn";
  }

  // An identifier of no tray menu item paints nothing.
  Surface s(200, E().ItemHeight);
  ui::TMenuItem stranger(L"stranger");
  E().SelectedMenuItem = host_->M->Items();
  DRAWITEMSTRUCT dis = DrawRequest(&stranger, s.dc(), r, true);
  E().DrawMenuItem(&dis);
  EXPECT_FALSE(s.AnyOtherThan(RECT{0, 0, 200, E().ItemHeight}, RGB(1, 2, 3)));
  EXPECT_EQ(E().SelectedMenuItem, host_->M->Items());
}

TEST_F(OwnerDraw, ApplicationIconStandsAcrossSettingsAndExit) {
  const int w = 200, h = E().ItemHeight;
  const COLORREF menu = GetSysColor(COLOR_MENU);
  // Settings in the row 0..h, Exit in the row h..2h: each painted alone.
  Surface settings(w, 2 * h + 40), exit(w, 2 * h + 40);
  settings.Fill(menu);
  exit.Fill(menu);
  DRAWITEMSTRUCT a = DrawRequest(host_->MenuItemSettings, settings.dc(), RECT{0, 0, w, h}, false);
  E().DrawMenuItem(&a);
  DRAWITEMSTRUCT b = DrawRequest(host_->MenuItemExit, exit.dc(), RECT{0, h, w, 2 * h}, false);
  E().DrawMenuItem(&b);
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
  auto* item = host_->MenuItemLinks->Add(std::make_unique<ui::TMenuItem>(L"Wg Mixed 123"));
  item->Tag = -100;
  E().MakeOwnerDrawn(host_->M->Items());
  const COLORREF menu = GetSysColor(COLOR_MENU);
  const int w = 200, h = E().ItemHeight;
  auto drawn = [&](const wchar_t* face, Surface& s) {
    Options.FontName = face;
    DRAWITEMSTRUCT dis = DrawRequest(item, s.dc(), RECT{0, 0, w, h}, false);
    E().DrawMenuItem(&dis);
  };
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
  Surface tahoma(w, h), courier(w, h);
  drawn(L"Tahoma", tahoma);
  drawn(L"Courier New", courier);
  EXPECT_FALSE(same(tahoma, courier)) << "the face is the option's, changed between paints";
}
