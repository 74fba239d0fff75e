/*
 * Fills a combo box with the screen's font names, then sizes and paints each entry in its own
 * face, so measuring and drawing must use the same sample text and font size.
 */
#include "settings/FontComboBox.h"

#include "ui/Screen.h"

namespace {
const DWORD kStyle = CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS | WS_VSCROLL | CBS_AUTOHSCROLL;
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
  canvas.Font.SetName(face);
  canvas.Font.SetSize(0);
  // The 2 extra pixels leave one above and one below the text, which DrawItem starts at rect.top +
  // 1.
  return canvas.TextHeight(L"Wg") + 2;
}

void TFontComboBox::MeasureItem(int index, int& height) { height = EntryHeight(Item(index)); }

void TFontComboBox::DrawItem(int index, const RECT& rect, UINT, ui::TCanvas& canvas) {
  canvas.FillRect(rect);
  std::wstring face = Item(index);
  ui::TFont font;
  font.SetName(face);
  font.SetSize(0);
  HDC dc = canvas.Handle();
  int room = rect.bottom - rect.top;
  SIZE size{};
  {
    // A text 20 high fits its 22-pixel list row unchanged; in a 16-pixel field it gets height 16.
    // The scope deselects the font before that change.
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
