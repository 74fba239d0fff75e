// The painter on its own: a host of three answers, no engine, no form, no
// window. What it measures, what it paints where, and which items it makes
// owner-drawn with which icon bitmaps.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "menu/MenuPainter.h"
#include "ui/Handles.h"

namespace {

// A memory DC to measure with and a 32-bit surface to paint into.
class PainterHost : public TMenuPainterHost {
 public:
  PainterHost() {
    ui::WindowDC screen(nullptr);
    // A memory DC made from the screen's outlives it, so the screen DC can go when the constructor
    // ends.
    dc_.reset(CreateCompatibleDC(screen.get()));
    canvas_ = std::make_unique<ui::TCanvas>(dc_.get());
    BITMAPINFO bi{};
    // The negative height puts row 0 at the top, so the y given to Paint counts down from the
    // item's upper edge. The surface is 200 by 40 pixels; GetPixel gives CLR_INVALID for a point
    // outside it.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    surface_.reset(CreateDIBSection(dc_.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  }
  HWND OwnerWindow() override { return nullptr; }
  HIMAGELIST SmallImages() override { return nullptr; }
  ui::TCanvas& MeasuringCanvas() override { return *canvas_; }
  // The painter's options.
  TOptionsType Options;

  // Paints item into the surface, selected or not; the colour at (x, y).
  struct Painted {
    // What Draw returned, not the state Paint was asked for.
    bool selected;
    COLORREF at;
  };
  Painted Paint(TMenuPainter& painter, const ui::TMenuItem& item, bool selected, int x, int y) {
    ui::WindowDC screen(nullptr);
    ui::UniqueMemDC paint_dc(CreateCompatibleDC(screen.get()));
    // A bitmap can be in one DC at a time. Declared after paint_dc, the scope ends first and frees
    // the surface for the next Paint, before the DC is deleted.
    ui::SelectScope select(paint_dc.get(), surface_.get());
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = item.Command();
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = selected ? ODS_SELECTED : 0;
    dis.hDC = paint_dc.get();
    // The row's height is the painter's own, so UpdateMeasures has to run before Paint.
    dis.rcItem = RECT{0, 0, 200, painter.ItemHeight};
    const bool reported = painter.Draw(&item, &dis);
    // The pixel is read while the surface is still selected into paint_dc.
    return {reported, GetPixel(paint_dc.get(), x, y)};
  }

 private:
  ui::UniqueMemDC dc_;
  std::unique_ptr<ui::TCanvas> canvas_;
  // Shared by a host's Paint calls and not cleared between them: a later item has to paint over
  // the earlier one's pixels.
  ui::UniqueBitmap surface_;
};

TEST(MenuPainter, MeasuresAnItemByItsCaptionAndTheIconColumn) {
  PainterHost host;
  // Declared after the host and so destroyed before it, here and in the tests below.
  TMenuPainter painter(host, host.Options);
  painter.UpdateMeasures();
  EXPECT_EQ(painter.ItemHeight, painter.ComputeItemHeight());
  EXPECT_GE(painter.ItemHeight, ui::ScaleForDpi(2, painter.Dpi()) + painter.IconSize) << "the icon fits the row";
  EXPECT_GT(painter.MaxItems, 0);
  TTrayItem item(L"Wg caption");
  // Width and height start at zero, so the values checked below come from Measure.
  MEASUREITEMSTRUCT mis{ODT_MENU, 0, item.Command(), 0, 0, 0};
  painter.Measure(&item, &mis);
  // At 96 DPI, a caption 60 pixels wide beside a 20 pixel icon column would give 60 + 20 + 5 = 85.
  EXPECT_EQ(static_cast<int>(mis.itemWidth), host.MeasuringCanvas().TextExtent(L"Wg caption").cx + painter.IconColumn +
                                                 ui::ScaleForDpi(5, painter.Dpi()));
  EXPECT_EQ(static_cast<int>(mis.itemHeight), painter.ItemHeight);
}

TEST(MenuPainter, PaintsTheSchemesColoursAndReportsTheSelection) {
  PainterHost host;
  TMenuPainter painter(host, host.Options);
  painter.UpdateMeasures();
  const ui::MenuColours colours = ui::MenuColoursFor(painter.Scheme());
  TTrayItem item(L"x");
  item.IconIndex = menutext::NoIcon;
  struct Case {
    bool selected;
    COLORREF background;
  } cases[] = {{false, colours.menu}, {true, colours.highlight}};
  for (const Case& c : cases) {
    // Inside the icon column, where an item without an icon shows its background.
    PainterHost::Painted painted = host.Paint(painter, item, c.selected, 1, 1);
    EXPECT_EQ(painted.selected, c.selected);
    EXPECT_EQ(painted.at, c.background) << (c.selected ? "selected" : "not selected");
  }
}

TEST(MenuPainter, MakesEveryItemButTheSeparatorOwnerDrawnWithItsIconsWhenAsked) {
  PainterHost host;
  TMenuPainter painter(host, host.Options);
  ui::TMenuItem root;
  auto* icon = static_cast<TTrayItem*>(root.Add(std::make_unique<TTrayItem>(L"icon")));
  // Two different indexes, so that a mix-up of the normal and the open icon shows in the tables
  // below.
  icon->SetIcons(7, 8);
  auto* line = root.Add(std::make_unique<TFixedItem>(TFixedItem::Kind::Separator, L"-"));
  const int scheme = painter.Scheme();

  painter.MakeOwnerDrawn(&root, false);
  EXPECT_TRUE(icon->OwnerDraw());
  EXPECT_FALSE(line->OwnerDraw()) << "separators stay plain";
  EXPECT_FALSE(painter.NormalIconBitmaps[scheme][7]) << "no icons until they are asked for";

  painter.MakeOwnerDrawn(&root, true);
  // The host has no image list, so this checks that an entry was made, not what it pictures.
  EXPECT_TRUE(painter.NormalIconBitmaps[scheme][7]);
  EXPECT_TRUE(painter.SelectedIconBitmaps[scheme][8]);
  EXPECT_FALSE(painter.NormalIconBitmaps[scheme][8]) << "each table by its own index";
}

}  // namespace
