#include "settings/FontComboBox.h"

#include "ui/Dpi.h"
#include "ui/Form.h"
#include "ui/Screen.h"

namespace {
const DWORD kStyle = CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS | WS_VSCROLL | CBS_AUTOHSCROLL;

// An entry's font: face at the font mapper's default height taken as its
// height at 96 DPI, scaled to dpi (the default height itself follows no DPI).
void SetEntryFont(ui::TFont& font, HDC dc, const std::wstring& face, int dpi) {
  font.SetName(face);
  font.SetSize(0);
  if (dpi == ui::kBaseDpi) return;
  TEXTMETRICW tm{};
  {
    ui::SelectScope measure(dc, font.Handle());
    if (!GetTextMetricsW(dc, &tm)) return;
  }
  font.SetHeight(-MulDiv(tm.tmHeight - tm.tmInternalLeading, dpi, ui::kBaseDpi));
}
}  // namespace

TFontComboBox::TFontComboBox(ui::TComponent* owner, ui::TWinControl* parent, int left, int top, int width,
                             int height)
    : ui::TCustomComboBox(owner, parent, left, top, width, height, kStyle) {
  FillWithScreenFonts();
}

void TFontComboBox::FillWithScreenFonts() { SetItems(ui::ScreenFonts()); }

int TFontComboBox::EntryHeight(const std::wstring& face) const {
  ui::WindowDC dc(Handle());
  ui::TCanvas canvas(dc.get());
  SetEntryFont(canvas.Font, dc.get(), face, ui::DpiOf(Handle()));
  return canvas.TextHeight(L"Wg") + 2;
}

void TFontComboBox::MeasureItem(int index, int& height) { height = EntryHeight(Item(index)); }

void TFontComboBox::DrawItem(int index, const RECT& rect, UINT, ui::TCanvas& canvas) {
  canvas.FillRect(rect);
  std::wstring face = Item(index);
  ui::TFont font;
  HDC dc = canvas.Handle();
  SetEntryFont(font, dc, face, ui::DpiOf(Handle()));
  int room = rect.bottom - rect.top;
  SIZE size{};
  {
    ui::SelectScope measure(dc, font.Handle());
    GetTextExtentPoint32W(dc, L"Wg", 2, &size);
  }
  // In the closed box a tall face is shrunk to the field (a positive height:
  // the character cell).
  if (size.cy > room) font.SetHeight(room);
  ui::SelectScope draw(dc, font.Handle());
  SetTextColor(dc, canvas.Font.Color);
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, rect.left + 1, rect.top + 1, face.c_str(), static_cast<int>(face.size()));
}
