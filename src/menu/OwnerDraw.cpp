// Owner drawing of the tray menu. Every item except the separators is
// owner-drawn: Windows asks the main form for its size and has it paint the
// item. Icons are rendered once per icon index and colour into 16 x 16
// bitmaps (NormalIconBitmaps on clMenu, SelectedIconBitmaps on clHighlight)
// and only copied afterwards, so painting a submenu never asks the shell or
// the image list anything.
//
// A caption with a character the options face has no glyph for (a bitmap
// face such as MS Sans Serif has no Cyrillic, Greek or CJK) is measured and
// painted in the system's menu font instead, which the system links to
// fallback fonts for other scripts. Every other caption keeps the options
// face.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "menu/TrayMenu.h"
#include "options/Options.h"
#include "ui/Application.h"

namespace {

COLORREF ClMenu() { return ui::SysColor(COLOR_MENU); }
COLORREF ClHighlight() { return ui::SysColor(COLOR_HIGHLIGHT); }

int ApplicationIconWidth() {
  HICON icon = ui::Application().Icon();
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return GetSystemMetrics(SM_CXICON);
  ui::UniqueBitmap colour(info.hbmColor), mask(info.hbmMask);
  BITMAP bm{};
  GetObjectW(colour ? colour.get() : mask.get(), sizeof bm, &bm);
  return bm.bmWidth;
}

// Whether the font selected into dc lacks a glyph for a character of text.
bool SelectedFontLacksGlyphs(HDC dc, const std::wstring& text) {
  if (text.empty()) return false;
  std::vector<WORD> glyphs(text.size());
  DWORD done =
      GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  if (done == GDI_ERROR) return false;
  for (DWORD i = 0; i < done && i < glyphs.size(); ++i)
    if (glyphs[i] == 0xFFFF) return true;
  return false;
}

}  // namespace

HFONT TTrayMenu::FallbackFont() {
  if (!fallback_font_tried_) {
    fallback_font_tried_ = true;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      // The menu font's face at the caption font's size: the rows keep the
      // height measured for the options face, and a fallback caption stands
      // as tall as its neighbours.
      LOGFONTW face = metrics.lfMenuFont;
      face.lfHeight = caption_font_.Height();
      face.lfWidth = 0;
      fallback_font_.reset(CreateFontIndirectW(&face));
    }
  }
  return fallback_font_.get();
}

HFONT TTrayMenu::CaptionFontFor(HDC dc, const std::wstring& caption) {
  caption_font_.SetName(Options.FontName);
  HFONT font = caption_font_.Handle();
  bool lacking;
  {
    ui::SelectScope check(dc, font);
    lacking = SelectedFontLacksGlyphs(dc, caption);
  }
  HFONT fallback = lacking ? FallbackFont() : nullptr;
  return fallback ? fallback : font;
}

ui::TMenuItem* TTrayMenu::TrayMenuItem(UINT id) const {
  if (id > 0xFFFF) return nullptr;
  return M_.Items()->Find(static_cast<WORD>(id));
}

void TTrayMenu::EnsureIconBitmap(std::array<std::unique_ptr<ui::TBitmap>, menutext::IconTableSize>& table, int index,
                                 COLORREF colour) {
  if (index < 0 || index >= menutext::IconTableSize || table[index]) return;
  auto bitmap = std::make_unique<ui::TBitmap>();
  MakeIconBitmap(colour, index, *bitmap);
  table[index] = std::move(bitmap);
}

void TTrayMenu::CreateOwnerDrawScratch() {
  ScratchIcon.Adopt(nullptr);
  ScratchBitmap = std::make_unique<ui::TBitmap>(32, 32);
}

void TTrayMenu::MakeIconBitmap(COLORREF colour, int icon_index, ui::TBitmap& bitmap) {
  if (!ScratchBitmap) CreateOwnerDrawScratch();
  HIMAGELIST images = host_.SmallImages();
  ScratchIcon.Adopt(images ? ImageList_GetIcon(images, icon_index, ILD_NORMAL) : nullptr);
  ui::TCanvas& scratch = ScratchBitmap->Canvas();
  scratch.BrushColor = colour;
  scratch.FillRect(RECT{0, 0, ScratchBitmap->Width(), ScratchBitmap->Height()});
  scratch.DrawIcon(0, 0, ScratchIcon.Handle());
  bitmap.SetSize(16, 16);
  // Stretched through a DC of the moment: the cached bitmaps keep no DC.
  ui::WindowDC screen(nullptr);
  ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
  ui::SelectScope select(dc.get(), bitmap.Handle());
  ui::TCanvas target(dc.get());
  target.StretchDraw(RECT{0, 0, 16, 16}, scratch.Handle(), ScratchBitmap->Width(), ScratchBitmap->Height());
}

void TTrayMenu::MakeOwnerDrawn(ui::TMenuItem* item) {
  for (int i = 0; i < item->Count(); ++i) {
    ui::TMenuItem* child = item->Item(i);
    MakeOwnerDrawn(child);
    if (child->IsLine()) continue;  // separators stay plain
    if (child->Tag >= 0) {
      EnsureIconBitmap(NormalIconBitmaps, child->Tag, ClMenu());
      EnsureIconBitmap(SelectedIconBitmaps, child->ShortCut, ClHighlight());
    }
    child->SetOwnerDraw(true);
  }
}

void TTrayMenu::MeasureMenuItem(MEASUREITEMSTRUCT* mis) {
  ui::TMenuItem* item = TrayMenuItem(mis->itemID);
  if (!item) return;
  ui::TCanvas& canvas = host_.MeasuringCanvas();
  const std::wstring& caption = item->Caption();
  HFONT font = CaptionFontFor(canvas.Handle(), caption);
  int width = 0;
  if (font == fallback_font_.get()) {
    // Measured in the font that will paint it, so the item is wide enough.
    ui::SelectScope selected(canvas.Handle(), font);
    SIZE size{};
    GetTextExtentPoint32W(canvas.Handle(), caption.c_str(), static_cast<int>(caption.size()), &size);
    width = size.cx;
  } else {
    width = canvas.TextWidth(caption);
  }
  mis->itemWidth = width + IconColumnWidth + 5;
  mis->itemHeight = ItemHeight;
}

void TTrayMenu::DrawMenuItem(DRAWITEMSTRUCT* dis) {
  ui::TMenuItem* item = TrayMenuItem(dis->itemID);
  if (!item) return;
  const RECT& r = dis->rcItem;
  ui::TCanvas canvas(dis->hDC);
  COLORREF text_colour = ui::SysColor(COLOR_WINDOWTEXT);
  bool selected = (dis->itemState & ODS_SELECTED) != 0;
  if (selected) {
    canvas.PenColor = canvas.BrushColor = ClHighlight();
    text_colour = ui::SysColor(COLOR_HIGHLIGHTTEXT);
    SelectedMenuItem = item;
  } else {
    canvas.PenColor = canvas.BrushColor = ClMenu();
  }
  canvas.Rectangle(r.left, r.top, r.right, r.bottom);

  if (Options.ShowIcons && item->Tag >= 0) {
    bool on_menu = canvas.BrushColor == ClMenu();
    int index = on_menu ? item->Tag : item->ShortCut;
    auto& table = on_menu ? NormalIconBitmaps : SelectedIconBitmaps;
    if (index < menutext::IconTableSize && table[index]) canvas.Draw(r.left + 2, r.top + 2, table[index]->Handle());
  }

  int x = r.left + IconColumnWidth + 2;
  int y = r.top + 4;
  if (item->Tag == -1) {
    // The application icon stands across "Settings" and "Exit": drawn from
    // either item, it lands on the same spot.
    static const int icon_width = ApplicationIconWidth();
    if (item == items_.MenuItemExit)
      canvas.DrawIcon(r.right - icon_width - 1, y - ItemHeight, ui::Application().Icon());
    else if (item == items_.MenuItemSettings)
      canvas.DrawIcon(r.right - icon_width - 1, y, ui::Application().Icon());
  }
  // The caption, opaque on the brush colour, neither clipped nor shortened.
  const std::wstring& caption = item->Caption();
  ui::SelectScope selected_font(dis->hDC, CaptionFontFor(dis->hDC, caption));
  SetTextColor(dis->hDC, text_colour);
  SetBkColor(dis->hDC, canvas.BrushColor);
  SetBkMode(dis->hDC, OPAQUE);
  TextOutW(dis->hDC, x, y, caption.c_str(), static_cast<int>(caption.size()));
}
