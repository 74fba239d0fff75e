// The tray menu at other DPIs than the screen's: the measures, the caption
// font, the icons and the number of items a column takes follow the DPI and
// the work area the engine is given (as it is for the monitor a menu opens
// on), and each icon size keeps its own bitmaps. Real fonts, the real system
// image lists.
#include "menu_fixture.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/Dpi.h"

using namespace menutest;

namespace {

// A 32-bit memory surface a draw request paints into.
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
    ui::UniqueBrush b(CreateSolidBrush(RGB(1, 2, 3)));
    RECT r{0, 0, w, h};
    FillRect(dc_.get(), &r, b.get());
  }
  ~Surface() { SelectObject(dc_.get(), old_); }
  HDC dc() const { return dc_.get(); }
  COLORREF At(int x, int y) const { return GetPixel(dc_.get(), x, y); }
  // The rows from the first to the last that hold a pixel other than c within
  // columns [left, right).
  int InkHeight(int left, int right, COLORREF c) const {
    int first = -1, last = -1;
    for (int y = 0; y < h_; ++y)
      for (int x = left; x < right; ++x)
        if (At(x, y) != c) {
          if (first < 0) first = y;
          last = y;
        }
    return first < 0 ? 0 : last - first + 1;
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

// The text height of "Wg" in Tahoma of the given character height.
int TahomaHeight(int char_height) {
  ui::WindowDC screen(nullptr);
  ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
  ui::UniqueFont font(CreateFontW(-char_height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                  L"Tahoma"));
  ui::SelectScope s(dc.get(), font.get());
  SIZE size{};
  GetTextExtentPoint32W(dc.get(), L"Wg", 2, &size);
  return size.cy;
}

}  // namespace

class MenuDpi : public MenuEngineTest {
 protected:
  void TearDown() override {
    E().SetMonitorMeasures(96, RECT{0, 0, 1024, 768});
    MenuEngineTest::TearDown();
  }
  ui::TMenuItem* AddItem(const wchar_t* caption, int tag, WORD shortcut) {
    auto item = std::make_unique<TTrayItem>(caption);
    item->IconIndex = tag;
    item->OpenIconIndex = shortcut;
    ui::TMenuItem* added = host_->MenuItemLinks->Add(std::move(item));
    E().MakeOwnerDrawn(host_->M->Items());
    return added;
  }
  void Paint(ui::TMenuItem* item, const Surface& s, int width, bool selected = false) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = item->Command();
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = selected ? ODS_SELECTED : 0;
    dis.hDC = s.dc();
    dis.rcItem = RECT{0, 0, width, E().Painter().ItemHeight};
    E().DrawMenuItem(&dis);
  }
};

// The test prefix runs at 96 DPI: these are the measures of other monitors.
TEST_F(MenuDpi, MeasuresScaleWithTheDpiAndTheColumnWithTheWorkArea) {
  ASSERT_EQ(ui::SystemDpi(), 96);
  struct Case {
    int dpi, work_height;
    int char_height, margin, icon_column, icon_size;
  } cases[] = {
      {96, 768, 11, 5, 19, 16},
      {144, 768, 16, 8, 29, 24},  // 19 * 1.5 = 28.5, rounded as MulDiv rounds
      {192, 1080, 21, 10, 38, 32},
      {144, 500, 16, 8, 29, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " DPI, work area " << c.work_height);
    E().SetMonitorMeasures(c.dpi, RECT{0, 40, 800, 40 + c.work_height});
    EXPECT_EQ(E().Painter().Dpi(), c.dpi);
    // Tall enough for the caption, and for the icon below its top margin.
    EXPECT_EQ(E().Painter().ItemHeight, std::max(TahomaHeight(c.char_height) + c.margin, c.dpi / 48 + c.icon_size));
    EXPECT_EQ(E().Painter().MaxItems, c.work_height / E().Painter().ItemHeight);
    EXPECT_EQ(E().Painter().IconColumn, c.icon_column);
    EXPECT_EQ(E().Painter().IconSize, c.icon_size);
  }
  // 96 again: what it was before any other DPI.
  E().SetMonitorMeasures(96, RECT{0, 0, 1024, 768});
  EXPECT_EQ(E().Painter().ItemHeight, host_->MeasuringCanvas().TextHeight(L"Wg") + 5);
}

TEST_F(MenuDpi, MeasureAnswersAreInTheFontOfThatDpi) {
  ui::TMenuItem* item = AddItem(L"Measured caption", 1, 1);
  E().SetMonitorMeasures(144, RECT{0, 0, 1024, 768});
  MEASUREITEMSTRUCT mis{ODT_MENU, 0, item->Command(), 0, 0, 0};
  E().MeasureMenuItem(&mis);
  ui::WindowDC screen(nullptr);
  ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
  ui::UniqueFont font(CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
  ui::SelectScope s(dc.get(), font.get());
  SIZE size{};
  GetTextExtentPoint32W(dc.get(), L"Measured caption", 16, &size);
  EXPECT_EQ(mis.itemWidth, static_cast<UINT>(size.cx + 29 + 8));
  EXPECT_EQ(mis.itemHeight, static_cast<UINT>(E().Painter().ItemHeight));
  EXPECT_GT(mis.itemWidth, static_cast<UINT>(host_->MeasuringCanvas().TextWidth(L"Measured caption") + 24));
}

// The painted caption stands half as tall again at 144 as at 96: its font is
// 8 points at the menu's DPI, not at the screen's.
TEST_F(MenuDpi, CaptionIsPaintedInTheFontOfThatDpi) {
  host_->Options.ShowIcons = false;
  ui::TMenuItem* item = AddItem(L"Wg", 1, 1);
  const COLORREF menu = GetSysColor(COLOR_MENU);
  int ink[2] = {};
  int i = 0;
  for (int dpi : {96, 144}) {
    E().SetMonitorMeasures(dpi, RECT{0, 0, 1024, 768});
    Surface s(200, E().Painter().ItemHeight);
    Paint(item, s, 200);
    ink[i++] = s.InkHeight(E().Painter().IconColumn + 1, 200, menu);
  }
  ASSERT_GT(ink[0], 0);
  EXPECT_NEAR(ink[1] * 2, ink[0] * 3, 4) << ink[0] << " px at 96, " << ink[1] << " px at 144";
}

// At 144 the icon is the system's 24-pixel one (the large list at 96 has 32),
// scaled down from the next larger list; its bitmaps are kept apart from the
// 16-pixel ones, and each size is made once.
TEST_F(MenuDpi, IconsHaveTheSizeOfTheDpiAndEachSizeItsOwnBitmaps) {
  ASSERT_GT(ImageList_GetImageCount(host_->ImageList), 2);
  ui::TMenuItem* item = AddItem(L"icon", 2, 2);
  ui::TBitmap* small = E().Painter().NormalIconBitmaps[ui::LightScheme][2].get();
  ASSERT_TRUE(small);
  EXPECT_EQ(small->Width(), 16);

  struct Case {
    int dpi, size;
  } cases[] = {{144, 24}, {192, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    E().SetMonitorMeasures(c.dpi, RECT{0, 0, 1024, 768});
    Surface s(200, E().Painter().ItemHeight);
    Paint(item, s, 200);
    ui::TBitmap* made = E().Painter().NormalIconBitmaps[ui::LightScheme][2].get();
    ASSERT_TRUE(made);
    EXPECT_NE(made, small);
    EXPECT_EQ(made->Width(), c.size);
    EXPECT_EQ(made->Height(), c.size);
    // Painted at the scaled margin, the whole bitmap.
    const int m = c.dpi / 48;
    bool same = true;
    for (int y = 0; y < c.size; ++y)
      for (int x = 0; x < c.size; ++x) same &= s.At(m + x, m + y) == BitmapPixel(*made, x, y);
    EXPECT_TRUE(same) << "the bitmap is painted at (" << m << ", " << m << ")";
  }
  // Back to 96 and to 144: the bitmaps made before are used, none is made again.
  E().SetMonitorMeasures(96, RECT{0, 0, 1024, 768});
  EXPECT_EQ(E().Painter().NormalIconBitmaps[ui::LightScheme][2].get(), small);
  E().SetMonitorMeasures(144, RECT{0, 0, 1024, 768});
  ui::TBitmap* at_144 = E().Painter().NormalIconBitmaps[ui::LightScheme][2].get();
  Surface s(200, E().Painter().ItemHeight);
  Paint(item, s, 200);
  EXPECT_EQ(E().Painter().NormalIconBitmaps[ui::LightScheme][2].get(), at_144);
}

// 32 is the exact size of the large list: its icon unscaled, not the small
// one blown up.
TEST_F(MenuDpi, AnIconOfAListOfItsSizeIsDrawnUnscaled) {
  int size = 0;
  HIMAGELIST large = ui::SystemImageListFor(32, &size);
  ASSERT_TRUE(large);
  ASSERT_EQ(size, 32);
  ui::TMenuItem* item = AddItem(L"icon", 2, 2);
  E().SetMonitorMeasures(192, RECT{0, 0, 1024, 768});
  ui::TBitmap expected(32, 32);
  ui::TCanvas& canvas = expected.Canvas();
  canvas.BrushColor = GetSysColor(COLOR_MENU);
  canvas.FillRect(RECT{0, 0, 32, 32});
  ui::UniqueIcon icon(ImageList_GetIcon(large, 2, ILD_NORMAL));
  DrawIconEx(canvas.Handle(), 0, 0, icon.get(), 32, 32, 0, nullptr, DI_NORMAL);
  Surface s(200, E().Painter().ItemHeight);
  Paint(item, s, 200);
  ui::TBitmap* made = E().Painter().NormalIconBitmaps[ui::LightScheme][2].get();
  ASSERT_TRUE(made);
  int differing = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) differing += BitmapPixel(*made, x, y) != GetPixel(canvas.Handle(), x, y);
  EXPECT_EQ(differing, 0);
}

// The shell's lists by the size asked for: the exact one, else the next
// larger, else the largest.
TEST(SystemImageLists, ChosenByTheWantedSize) {
  ASSERT_EQ(ui::SystemDpi(), 96);
  struct Case {
    int wanted, size;
  } cases[] = {{16, 16}, {32, 32}, {48, 48}, {24, 32}, {20, 32}, {8, 16}, {96, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    int size = 0;
    HIMAGELIST images = ui::SystemImageListFor(c.wanted, &size);
    ASSERT_TRUE(images);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(ui::ImageListIconSize(images), c.size);
  }
}
