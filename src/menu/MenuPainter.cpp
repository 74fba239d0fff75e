// The painter (menu/MenuPainter.h): owner drawing of the tray menu. Every
// item except the separators is owner-drawn: Windows asks the main form for
// its size and has it paint the item (the engine passes both on). Icons are
// rendered once per icon index, colour and size into bitmaps
// (NormalIconBitmaps on the menu colour, SelectedIconBitmaps on the highlight
// colour) and only copied afterwards, so painting a submenu never asks the
// shell or the image list anything twice.
//
// Every measure follows the DPI of the monitor the menu opens on (Dpi()):
// the row height, the icon column, the caption font and the icons (16 pixels
// at 96 DPI, 24 at 144, 32 at 192), each icon taken from the system image
// list of its size and scaled down from a larger one only where no list has
// it. At 96 DPI the items are what they always were.
//
// The colours are the scheme's (ui/Theme.h): the system colours when the
// apps theme is light or high contrast is on, a dark palette of our own when
// the apps theme is dark. Each scheme has its own icon bitmaps; an item
// painted in a scheme it was not prepared for has its bitmap made then.
//
// A caption with a character the options face has no glyph for (a bitmap
// face such as MS Sans Serif has no Cyrillic, Greek or CJK) is measured and
// painted at the same height in a face that has them (menu/CaptionFonts.h:
// the faces linked to it, the menu face, an installed face with those
// Unicode ranges), so its row keeps the height of every other. Every other
// caption keeps the options face.
//
// Separators are the system's in the light and high contrast schemes; in
// the dark scheme the system would paint them in its light colours, so
// there they are owner-drawn too, in the scheme's. The application icon
// beside "Settings" and "Exit" takes both rows and the right end of them:
// "Settings" is measured wide enough for the icon beside either caption,
// and the icon shrinks to the two rows where the system's icon is taller.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <vector>

#include "menu/MenuPainter.h"

#include <algorithm>
#include "ui/Application.h"
#include "ui/CommonControls.h"
#include "ui/Dpi.h"

namespace {

// The dark scheme's separator line: between its menu and disabled colours.
constexpr COLORREF DarkSeparator = RGB(80, 80, 80);

}  // namespace

TMenuPainter::TMenuPainter(TMenuPainterHost& host, const TOptionsType& options) : host_(host), options_(options) {
  caption_font_.SetSize(8);
  icon_colours_.fill({CLR_INVALID, CLR_INVALID});
  scheme_ = ui::CurrentColourScheme();
  const ui::MenuColours colours = ui::MenuColoursFor(scheme_);
  icon_colours_[scheme_] = {colours.menu, colours.highlight};
}

HFONT TMenuPainter::ScaledMeasuringFont() const {
  const ui::TFont& font = host_.MeasuringCanvas().Font;
  // The canvas's font was made at the system DPI: there it measures as is.
  const int system_dpi = ui::SystemDpi();
  if (dpi_ == system_dpi) return nullptr;
  // By its size in points, as the caption font is made: a height scaled
  // from the system DPI's pixels would round twice.
  const int height = font.Height() < 0 ? -MulDiv(font.Size(), dpi_, 72) : MulDiv(font.Height(), dpi_, system_dpi);
  std::pair<std::wstring, int> key{font.Name(), height};
  if (!measuring_font_ || measuring_font_key_ != key) {
    measuring_font_.reset(CreateFontW(height, 0, 0, 0, font.Bold() ? FW_BOLD : FW_NORMAL, FALSE, font.Underline(),
                                      FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      DEFAULT_PITCH | FF_DONTCARE, font.Name().c_str()));
    measuring_font_key_ = std::move(key);
  }
  return measuring_font_.get();
}

SIZE TMenuPainter::MeasuringExtent(const std::wstring& text) const {
  ui::TCanvas& canvas = host_.MeasuringCanvas();
  HFONT scaled = ScaledMeasuringFont();
  if (!scaled) return canvas.TextExtent(text);
  ui::SelectScope selected(canvas.Handle(), scaled);
  SIZE size{};
  GetTextExtentPoint32W(canvas.Handle(), text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

int TMenuPainter::ComputeItemHeight() const {
  // Never lower than the icon below its top margin: rounded margins of some
  // DPIs would otherwise leave the icon's last row to the next item.
  return (std::max)(static_cast<int>(MeasuringExtent(L"Wg").cy) + ui::ScaleForDpi(5, dpi_),
                    ui::ScaleForDpi(2, dpi_) + IconSize);
}

int TMenuPainter::ComputeMaxItems() const { return (work_area_.bottom - work_area_.top) / ItemHeight; }

void TMenuPainter::UpdateMeasures() {
  ItemHeight = ComputeItemHeight();
  MaxItems = ComputeMaxItems();
}

void TMenuPainter::SetMonitorMeasures(int dpi, const RECT& work_area, ui::TMenuItem* root) {
  work_area_ = work_area;
  if (dpi != dpi_) {
    // A system that keeps the measures of unchanged items asks again for
    // those of changed ones.
    RemeasureOwnerDrawn(root);
  }
  dpi_ = dpi;
  IconColumn = ui::ScaleForDpi(IconColumnWidth, dpi);
  IconSize = ui::ScaleForDpi(16, dpi);
  NormalIconBitmaps.SetSize(IconSize);
  SelectedIconBitmaps.SetSize(IconSize);
  caption_font_.SetHeight(-MulDiv(8, dpi, 72));
  UpdateMeasures();
}

void TMenuPainter::RemeasureOwnerDrawn(ui::TMenuItem* item) {
  for (int i = 0; i < item->Count(); ++i) {
    ui::TMenuItem* child = item->Item(i);
    RemeasureOwnerDrawn(child);
    if (!child->OwnerDraw()) continue;
    child->SetOwnerDraw(false);
    child->SetOwnerDraw(true);
  }
}

HFONT TMenuPainter::CaptionFont() {
  caption_font_.SetName(options_.FontName);
  return caption_font_.Handle();
}

std::vector<TCaptionRun> TMenuPainter::CaptionRuns(HDC dc, const std::wstring& caption) {
  HFONT font = CaptionFont();
  return caption_fonts_.RunsFor(dc, font, options_.FontName, caption_font_.Height(), caption);
}

SIZE TMenuPainter::CaptionExtent(HDC dc, const std::wstring& caption) {
  SIZE total{};
  for (const TCaptionRun& run : CaptionRuns(dc, caption)) {
    ui::SelectScope selected(dc, run.font);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str() + run.start, static_cast<int>(run.length), &size);
    total.cx += size.cx;
    total.cy = (std::max)(total.cy, size.cy);
  }
  return total;
}

int TMenuPainter::ApplicationIconSize() const {
  // The system's icon size, which is that of the system DPI, scaled to the
  // menu's. Never the size of the icon's own bitmap: the system may have
  // loaded the icon at another size than it draws icons at.
  return MulDiv(GetSystemMetrics(SM_CXICON), dpi_, ui::SystemDpi());
}

RECT TMenuPainter::ApplicationIconRect(const ui::TMenuItem* item, const RECT& item_rect) const {
  auto* fixed = dynamic_cast<const TFixedItem*>(item);
  if (!fixed || !fixed->ShowsApplicationIcon()) return RECT{};
  // The two rows, from "Settings"' top: drawn from either item, the icon
  // lands on the same spot. Its top margin is what the rows leave, up to
  // the caption's own; it never reaches past the bottom of "Exit". A
  // "Settings" with no "Exit" below it (a folder menu's) has its own row.
  const bool exit = fixed->ItemKind == TFixedItem::Kind::Exit;
  const ui::TMenuItem* parent = item->Parent();
  const int next = item->MenuIndex() + 1;
  const auto* below = parent && next < parent->Count() ? dynamic_cast<const TFixedItem*>(parent->Item(next)) : nullptr;
  const bool two_rows = exit || (below && below->ItemKind == TFixedItem::Kind::Exit);
  const int rows_top = exit ? item_rect.top - ItemHeight : item_rect.top;
  const int span = (two_rows ? 2 : 1) * ItemHeight;
  const int size = (std::max)(1, (std::min)(ApplicationIconSize(), span - 2 * ui::ScaleForDpi(2, dpi_)));
  const int top = rows_top + (std::min)(ui::ScaleForDpi(4, dpi_), span - size);
  const int right = item_rect.right - 1;
  return RECT{right - size, top, right, top + size};
}

RECT TMenuPainter::CaptionRect(HDC dc, const ui::TMenuItem* item, const RECT& item_rect) {
  const SIZE size = CaptionExtent(dc, item->Caption());
  const int x = item_rect.left + IconColumn + ui::ScaleForDpi(2, dpi_);
  const int y = item_rect.top + ui::ScaleForDpi(4, dpi_);
  return RECT{x, y, x + size.cx, y + size.cy};
}

std::pair<COLORREF, COLORREF> TMenuPainter::SeparatorColours() const {
  if (scheme_ == ui::DarkScheme) return {DarkSeparator, ui::MenuColoursFor(scheme_).menu};
  return {GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)};
}

void TMenuPainter::DrawSeparator(const DRAWITEMSTRUCT* dis) {
  // The whole rectangle on the menu colour, then the line across its
  // middle, as thick as the DPI makes a pixel.
  const RECT& r = dis->rcItem;
  ui::TCanvas canvas(dis->hDC);
  const COLORREF menu = ui::MenuColoursFor(scheme_).menu;
  canvas.PenColor = canvas.BrushColor = menu;
  canvas.Rectangle(r.left, r.top, r.right, r.bottom);
  const auto [shadow, light] = SeparatorColours();
  const int thickness = (std::max)(1, ui::ScaleForDpi(1, dpi_));
  const int y = r.top + (r.bottom - r.top) / 2 - thickness;
  canvas.PenColor = canvas.BrushColor = shadow;
  canvas.Rectangle(r.left, y, r.right, y + thickness);
  canvas.PenColor = canvas.BrushColor = light;
  canvas.Rectangle(r.left, y + thickness, r.right, y + 2 * thickness);
}

TMenuPainter::TIconBitmapTables::TSchemes& TMenuPainter::TIconBitmapTables::ForSize(int size) {
  auto& tables = sizes_[size];
  if (!tables) tables = std::make_unique<TSchemes>();
  return *tables;
}

void TMenuPainter::TIconBitmapTables::ResetScheme(int scheme) {
  for (auto& [size, tables] : sizes_)
    for (auto& bitmap : (*tables)[scheme]) bitmap.reset();
}

void TMenuPainter::EnsureIconBitmap(TIconBitmaps& table, int index, COLORREF colour) {
  if (index < 0 || index >= menutext::IconTableSize || table[index]) return;
  auto bitmap = std::make_unique<ui::TBitmap>();
  MakeIconBitmap(colour, index, *bitmap);
  table[index] = std::move(bitmap);
}

void TMenuPainter::CreateOwnerDrawScratch() {
  ScratchIcon.Adopt(nullptr);
  ScratchBitmap = std::make_unique<ui::TBitmap>(32, 32);
}

void TMenuPainter::MakeIconBitmap(COLORREF colour, int icon_index, ui::TBitmap& bitmap) {
  if (!ScratchBitmap) CreateOwnerDrawScratch();
  const int size = IconSize;
  // The host's small icons where they have the size; another of the
  // system's lists otherwise. A host without icons gets none of any size.
  HIMAGELIST images = host_.SmallImages();
  int images_size = ui::ImageListIconSize(images);
  if (images && images_size != size) {
    int other_size = 0;
    if (HIMAGELIST other = ui::SystemImageListFor(size, &other_size); other && other_size > 0)
      images = other, images_size = other_size;
  }
  ScratchIcon.Adopt(images ? ui::ImageListGetIcon(images, icon_index, ILD_NORMAL) : nullptr);
  bitmap.SetSize(size, size);
  // Drawn through a DC of the moment: the cached bitmaps keep no DC.
  ui::WindowDC screen(nullptr);
  ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
  ui::SelectScope select(dc.get(), bitmap.Handle());
  ui::TCanvas target(dc.get());
  target.BrushColor = colour;
  target.FillRect(RECT{0, 0, size, size});
  if (!ScratchIcon.Handle()) return;
  if (images_size <= 0 || images_size == size) {
    DrawIconEx(dc.get(), 0, 0, ScratchIcon.Handle(), size, size, 0, nullptr, DI_NORMAL);
    return;
  }
  // Only a larger list has the icon: drawn at its own size on the colour,
  // then scaled down.
  if (ScratchBitmap->Width() != images_size || ScratchBitmap->Height() != images_size)
    ScratchBitmap->SetSize(images_size, images_size);
  ui::TCanvas& scratch = ScratchBitmap->Canvas();
  scratch.BrushColor = colour;
  scratch.FillRect(RECT{0, 0, images_size, images_size});
  DrawIconEx(scratch.Handle(), 0, 0, ScratchIcon.Handle(), images_size, images_size, 0, nullptr, DI_NORMAL);
  target.StretchDraw(RECT{0, 0, size, size}, scratch.Handle(), images_size, images_size);
}

void TMenuPainter::MakeOwnerDrawn(ui::TMenuItem* item, bool with_icons) {
  const ui::MenuColours colours = ui::MenuColoursFor(scheme_);
  for (int i = 0; i < item->Count(); ++i) {
    ui::TMenuItem* child = item->Item(i);
    MakeOwnerDrawn(child, with_icons);
    if (child->IsLine()) {
      // Plain where the system's colours are the scheme's; once drawn here
      // a separator stays so, in whichever scheme comes.
      if (scheme_ == ui::DarkScheme) child->SetOwnerDraw(true);
      continue;
    }
    // Until the icons are asked for, nothing reads the image lists.
    auto* tray_item = dynamic_cast<TTrayItem*>(child);
    if (tray_item && tray_item->IconIndex >= 0 && with_icons) {
      EnsureIconBitmap(NormalIconBitmaps[scheme_], tray_item->IconIndex, colours.menu);
      EnsureIconBitmap(SelectedIconBitmaps[scheme_], tray_item->OpenIconIndex, colours.highlight);
    }
    child->SetOwnerDraw(true);
  }
}

void TMenuPainter::Measure(const ui::TMenuItem* item, MEASUREITEMSTRUCT* mis) {
  if (item->IsLine()) {
    // As tall as the system's own separator, at the menu's DPI.
    mis->itemWidth = 0;
    mis->itemHeight = (std::max)(3, MulDiv(GetSystemMetrics(SM_CYMENUSIZE) / 2, dpi_, ui::SystemDpi()));
    return;
  }
  ui::TCanvas& canvas = host_.MeasuringCanvas();
  const std::wstring& caption = item->Caption();
  // A caption the caption font has every character of costs one glyph test
  // more than its measure, and makes nothing.
  HFONT font = CaptionFont();
  int width = 0;
  if (caption_fonts_.FontFor(canvas.Handle(), font, options_.FontName, caption_font_.Height(), caption) != font) {
    // Measured in the fonts that will paint it, so the item is wide enough.
    width = CaptionExtent(canvas.Handle(), caption).cx;
  } else {
    width = MeasuringExtent(caption).cx;
  }
  // "Settings" makes the menu wide enough for the application icon beside
  // the longer of its caption and "Exit"'s.
  auto* fixed = dynamic_cast<const TFixedItem*>(item);
  if (fixed && fixed->ItemKind == TFixedItem::Kind::Settings) {
    for (int i = 0; item->Parent() && i < item->Parent()->Count(); ++i)
      if (auto* exit = dynamic_cast<const TFixedItem*>(item->Parent()->Item(i));
          exit && exit->ItemKind == TFixedItem::Kind::Exit)
        width = (std::max)(width, static_cast<int>(MeasuringExtent(exit->Caption()).cx));
    const RECT icon = ApplicationIconRect(item, RECT{0, 0, 0, ItemHeight});
    width += (icon.right - icon.left) + ui::ScaleForDpi(4, dpi_);
  }
  mis->itemWidth = width + IconColumn + ui::ScaleForDpi(5, dpi_);
  mis->itemHeight = ItemHeight;
}

bool TMenuPainter::Draw(const ui::TMenuItem* item, DRAWITEMSTRUCT* dis) {
  if (item->IsLine()) {
    DrawSeparator(dis);
    return false;
  }
  const RECT& r = dis->rcItem;
  ui::TCanvas canvas(dis->hDC);
  const ui::MenuColours colours = ui::MenuColoursFor(scheme_);
  bool disabled = (dis->itemState & (ODS_DISABLED | ODS_GRAYED)) != 0;
  COLORREF text_colour = disabled ? colours.disabled_text : colours.text;
  bool selected = (dis->itemState & ODS_SELECTED) != 0;
  if (selected) {
    canvas.PenColor = canvas.BrushColor = colours.highlight;
    text_colour = colours.highlight_text;
  } else {
    canvas.PenColor = canvas.BrushColor = colours.menu;
  }
  canvas.Rectangle(r.left, r.top, r.right, r.bottom);

  auto* tray_item = dynamic_cast<const TTrayItem*>(item);
  if (options_.ShowIcons && tray_item && tray_item->IconIndex >= 0) {
    bool on_menu = canvas.BrushColor == colours.menu;
    int index = on_menu ? tray_item->IconIndex : tray_item->OpenIconIndex;
    auto& table = on_menu ? NormalIconBitmaps[scheme_] : SelectedIconBitmaps[scheme_];
    EnsureIconBitmap(table, index, canvas.BrushColor);
    const int margin = ui::ScaleForDpi(2, dpi_);
    if (index >= 0 && index < menutext::IconTableSize && table[index])
      canvas.Draw(r.left + margin, r.top + margin, table[index]->Handle());
  }

  int x = r.left + IconColumn + ui::ScaleForDpi(2, dpi_);
  int y = r.top + ui::ScaleForDpi(4, dpi_);
  if (const RECT icon = ApplicationIconRect(item, r); icon.right > icon.left) {
    // Drawn at the size its place was made for, whatever size the icon
    // itself has.
    const int size = icon.right - icon.left;
    DrawIconEx(dis->hDC, icon.left, icon.top, ui::Application().Icon(), size, size, 0, nullptr, DI_NORMAL);
  }
  // The caption, opaque on the brush colour, neither clipped nor shortened.
  // Each run in its font, from where the one before ended, all on the
  // same top: the fonts have the caption font's height.
  const std::wstring& caption = item->Caption();
  SetTextColor(dis->hDC, text_colour);
  SetBkColor(dis->hDC, canvas.BrushColor);
  SetBkMode(dis->hDC, OPAQUE);
  HFONT font = CaptionFont();
  if (caption_fonts_.FontFor(dis->hDC, font, options_.FontName, caption_font_.Height(), caption) == font) {
    ui::SelectScope selected_font(dis->hDC, font);
    TextOutW(dis->hDC, x, y, caption.c_str(), static_cast<int>(caption.size()));
    return selected;
  }
  for (const TCaptionRun& run : CaptionRuns(dis->hDC, caption)) {
    ui::SelectScope selected_font(dis->hDC, run.font);
    const int length = static_cast<int>(run.length);
    TextOutW(dis->hDC, x, y, caption.c_str() + run.start, length);
    SIZE size{};
    GetTextExtentPoint32W(dis->hDC, caption.c_str() + run.start, length, &size);
    x += size.cx;
  }
  return selected;
}

void TMenuPainter::OwnerDrawSeparators(ui::TMenuItem* item) {
  for (int i = 0; i < item->Count(); ++i) {
    ui::TMenuItem* child = item->Item(i);
    OwnerDrawSeparators(child);
    if (child->IsLine() && !child->OwnerDraw()) child->SetOwnerDraw(true);
  }
}

void TMenuPainter::FollowColourScheme(ui::TMenuItem* root) {
  scheme_ = ui::CurrentColourScheme();
  // The system colours of the light and high contrast schemes can change
  // under them: their icons are drawn again on the colours of the moment.
  const ui::MenuColours colours = ui::MenuColoursFor(scheme_);
  auto& made_on = icon_colours_[scheme_];
  if (made_on.first != colours.menu || made_on.second != colours.highlight) {
    if (made_on.first != CLR_INVALID) {
      NormalIconBitmaps.ResetScheme(scheme_);
      SelectedIconBitmaps.ResetScheme(scheme_);
    }
    made_on = {colours.menu, colours.highlight};
  }
  ui::FollowSystemDarkMode(scheme_, host_.OwnerWindow());
  // The separators built in another scheme were left to the system, which
  // would draw them light.
  if (root && scheme_ == ui::DarkScheme) OwnerDrawSeparators(root);
}

void TMenuPainter::SettingChange(UINT action, const wchar_t* area, ui::TMenuItem* root) {
  if (action == SPI_SETHIGHCONTRAST || (area && std::wcscmp(area, L"ImmersiveColorSet") == 0)) FollowColourScheme(root);
}
