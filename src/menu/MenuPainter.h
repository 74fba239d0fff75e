#pragma once
// The tray menu's painter: the measures of its items at the menu's DPI, the
// caption fonts, the colour scheme and the icon bitmaps, and the owner
// drawing that uses them (menu/MenuPainter.cpp). It knows the items only as
// menu items (menu/MenuItems.h), its owner only through TMenuPainterHost, and
// the options (the font's face, whether icons show) by the record it is
// handed, held by reference.

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "menu/CaptionFonts.h"
#include "menu/MenuItems.h"
#include "options/Options.h"
#include "ui/Dpi.h"
#include "ui/Graphics.h"
#include "ui/Handles.h"
#include "ui/Menu.h"
#include "ui/Theme.h"

// What the painter needs of its owner: the window whose title bar follows
// the colour scheme, the system's small icons (may be null: items are then
// drawn without icons), and the canvas menu text is measured with.
class TMenuPainterHost {
 public:
  virtual HWND OwnerWindow() = 0;
  virtual HIMAGELIST SmallImages() = 0;
  virtual ui::TCanvas& MeasuringCanvas() = 0;

 protected:
  ~TMenuPainterHost() = default;
};

// The icon column at 96 DPI; TMenuPainter::IconColumn is its width at the
// menu's DPI.
inline constexpr int IconColumnWidth = 19;

class TMenuPainter {
 public:
  TMenuPainter(TMenuPainterHost& host, const TOptionsType& options);
  TMenuPainter(const TMenuPainter&) = delete;
  TMenuPainter& operator=(const TMenuPainter&) = delete;

  int ItemHeight = 18;
  int MaxItems = 30;
  // Entry [s][i]: system icon i at the icon size in force (IconSize) on
  // colour scheme s's menu / highlight colour; made once, kept for the
  // painter's lifetime, so a change of scheme never shows an icon on another
  // scheme's background, and a menu on a monitor of another DPI gets icons
  // of its own size without redrawing those of the first.
  using TIconBitmaps = std::array<std::unique_ptr<ui::TBitmap>, menutext::IconTableSize>;
  class TIconBitmapTables {
   public:
    using TSchemes = std::array<TIconBitmaps, ui::ColourSchemeCount>;
    explicit TIconBitmapTables(int size) : size_(size) {}
    TIconBitmaps& operator[](int scheme) { return ForSize(size_)[scheme]; }
    // The tables of one icon size, made when first asked for.
    TSchemes& ForSize(int size);
    int Size() const { return size_; }
    void SetSize(int size) { size_ = size; }
    // Drops scheme's bitmaps of every size.
    void ResetScheme(int scheme);

   private:
    int size_;
    std::map<int, std::unique_ptr<TSchemes>> sizes_;
  };
  TIconBitmapTables NormalIconBitmaps{ui::ScaleForDpi(16, ui::SystemDpi())};
  TIconBitmapTables SelectedIconBitmaps{ui::ScaleForDpi(16, ui::SystemDpi())};
  ui::TIcon ScratchIcon;
  // An icon at its image list's size, before it is scaled down to IconSize
  // (only where no list has icons of that size).
  std::unique_ptr<ui::TBitmap> ScratchBitmap;
  // The icon column's width and the icons' size at the menu's DPI:
  // IconColumnWidth and 16 at 96 DPI.
  int IconColumn = ui::ScaleForDpi(IconColumnWidth, ui::SystemDpi());
  int IconSize = ui::ScaleForDpi(16, ui::SystemDpi());

  // Measures.
  int ComputeItemHeight() const;
  int ComputeMaxItems() const;
  // ItemHeight, then MaxItems, from the measuring canvas at the menu's DPI
  // and the work area of the menu's monitor.
  void UpdateMeasures();
  // The DPI the menu is measured and painted at: the system DPI until a menu
  // is placed on a monitor.
  int Dpi() const { return dpi_; }
  // Measures, fonts and icons for dpi and a monitor whose work area is
  // work_area; on a change of DPI the owner-drawn items below root are
  // measured again.
  void SetMonitorMeasures(int dpi, const RECT& work_area, ui::TMenuItem* root);

  // Makes the scratch icon and bitmap (run at start-up, before the first
  // build).
  void CreateOwnerDrawScratch();
  // Makes item's descendants owner-drawn, with their icon bitmaps when
  // with_icons. The separators stay plain in the light and high contrast
  // schemes, where the system draws them in the scheme's colours; in the
  // dark scheme they are drawn here too.
  void MakeOwnerDrawn(ui::TMenuItem* item, bool with_icons);
  void MakeIconBitmap(COLORREF colour, int icon_index, ui::TBitmap& bitmap);
  // WM_MEASUREITEM and WM_DRAWITEM for item; Draw returns whether it painted
  // the item selected.
  void Measure(const ui::TMenuItem* item, MEASUREITEMSTRUCT* mis);
  bool Draw(const ui::TMenuItem* item, DRAWITEMSTRUCT* dis);

  // The separator's line in the current scheme: a shadow line and the light
  // line below it (the menu colour in the dark scheme, which has none).
  std::pair<COLORREF, COLORREF> SeparatorColours() const;
  // Where the application icon stands beside "Settings" and "Exit", for item
  // one of the two and its rectangle: across both rows, at the right end,
  // as large as the system's icon at the menu's DPI or as the two rows
  // leave room for. Empty for any other item.
  RECT ApplicationIconRect(const ui::TMenuItem* item, const RECT& item_rect) const;
  // Where item's caption is written within item_rect (its text extent in
  // the font it is drawn in); dc is the DC it is drawn in.
  RECT CaptionRect(HDC dc, const ui::TMenuItem* item, const RECT& item_rect);
  // The caption fonts for other scripts, for tests that ask which face a
  // script got.
  TCaptionFonts& CaptionFonts() { return caption_fonts_; }
  // The caption font's face and height at the menu's DPI.
  HFONT CaptionFont();

  // The colour scheme items are painted in: read when the painter is made
  // and again by FollowColourScheme.
  ui::ColourScheme Scheme() const { return scheme_; }
  // Reads the user's scheme afresh, for the next paint, and has the system
  // draw its own menus and the owner window's title bar to match. Turned
  // dark, the separators below root (when given) are drawn here from now on.
  void FollowColourScheme(ui::TMenuItem* root = nullptr);
  // WM_SETTINGCHANGE: a change of the apps theme or of high contrast is
  // followed; other settings are left alone.
  void SettingChange(UINT action, const wchar_t* area, ui::TMenuItem* root = nullptr);

 private:
  // Makes table[index] once.
  void EnsureIconBitmap(TIconBitmaps& table, int index, COLORREF colour);
  // The fonts a caption is measured and painted in: the caption font, or
  // fonts of its height in faces that have the caption's characters when
  // the caption font lacks one (CaptionFonts.h). dc is the DC they are meant
  // for; its selection is left as it was.
  std::vector<TCaptionRun> CaptionRuns(HDC dc, const std::wstring& caption);
  SIZE CaptionExtent(HDC dc, const std::wstring& caption);
  // The application icon's side at the menu's DPI, before it is fitted to
  // the rows it spans.
  int ApplicationIconSize() const;
  void DrawSeparator(const DRAWITEMSTRUCT* dis);
  // Makes the separators below item owner-drawn.
  void OwnerDrawSeparators(ui::TMenuItem* item);
  // The measuring canvas's face at the menu's DPI, made where that DPI is
  // not the one the canvas's font was made for; keyed by face and height.
  HFONT ScaledMeasuringFont() const;
  SIZE MeasuringExtent(const std::wstring& text) const;
  // Has the system measure item's owner-drawn descendants again.
  void RemeasureOwnerDrawn(ui::TMenuItem* item);

  TMenuPainterHost& host_;
  const TOptionsType& options_;
  // The caption font: 8 points, regular, in the options' FontName. Kept between
  // paints, so painting an item makes no font unless the face has changed.
  ui::TFont caption_font_;
  // Faces for the captions the caption font has no glyphs for.
  TCaptionFonts caption_fonts_;
  // What the menu is measured for (SetMonitorMeasures).
  int dpi_ = ui::SystemDpi();
  RECT work_area_ = ui::WorkAreaAt(POINT{0, 0});
  mutable ui::UniqueFont measuring_font_;
  mutable std::pair<std::wstring, int> measuring_font_key_;
  ui::ColourScheme scheme_ = ui::LightScheme;
  // Per scheme: the menu and highlight colours its icon bitmaps are drawn on.
  std::array<std::pair<COLORREF, COLORREF>, ui::ColourSchemeCount> icon_colours_;
};
