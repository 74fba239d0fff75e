#pragma once
// TFontComboBox: a drop-down list of the screen's font names (ui::ScreenFonts,
// "Default" among them in its sorted place), each entry drawn in the face it
// names.
//
// Entries are measured in their own face at the font mapper's default size
// ("Wg" plus 2 pixels), taken as 96 DPI's and scaled to the box's; the closed
// box keeps its fixed field (16 pixels at 96 DPI, see TCustomComboBox), and
// an entry too tall for it is drawn shrunk to the field's height. The system
// control does not sort: the list comes sorted. OnChange is raised only when
// the user picks an entry.

#include "ui/Controls.h"

class TFontComboBox : public ui::TCustomComboBox {
 public:
  TFontComboBox(ui::TComponent* owner, ui::TWinControl* parent, int left, int top, int width, int height);

  // Replaces the entries with the screen's font names.
  void FillWithScreenFonts();

  // An entry's height in the dropped list: "Wg" in its face plus 2.
  int EntryHeight(const std::wstring& face) const;

 protected:
  void MeasureItem(int index, int& height) override;
  void DrawItem(int index, const RECT& rect, UINT state, ui::TCanvas& canvas) override;
};
