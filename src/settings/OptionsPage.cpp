// The Options page: the check boxes of what the tray menu shows, the menu
// item font, starting at sign-in, the menu's hot key, and Apply.
//
// The boxes hold the pending choices; the host's options record changes only
// on Apply. Every click (and every state set from code) enables Apply through
// the one "changed" path, OptionsChanged, which is why start-up disables it
// again after filling the boxes.
#include "settings/OptionsPage.h"

#include <algorithm>

#include "options/Options.h"
#include "settings/FontComboBox.h"
#include "ui/Controls.h"
#include "ui/Dpi.h"
#include "ui/Errors.h"
#include "ui/Screen.h"
#include "ui/Theme.h"

namespace {

// A sample of what the tray menu looks like: a small popup menu in the menu
// colours of the scheme, with the first item highlighted, its captions in
// face at the menu's 8 points and, with icons, an icon before each caption,
// all at dpi.
void PaintSampleMenu(ui::TCanvas& canvas, const RECT& client, bool icons, const std::wstring& face, int dpi,
                     ui::ColourScheme scheme) {
  HDC dc = canvas.Handle();
  auto px = [dpi](int v) { return ui::ScaleForDpi(v, dpi); };
  const ui::MenuColours colours = ui::MenuColoursFor(scheme);
  const int w = client.right - client.left, h = client.bottom - client.top;
  canvas.BrushColor = colours.menu;
  canvas.PenColor = ui::SysColor(COLOR_3DSHADOW);
  canvas.Rectangle(0, 0, w, h);

  struct Row {
    const wchar_t* text;
    COLORREF icon;  // 0: a separator line
    bool folder;
  };
  const Row rows[] = {
      {L"(C:)", RGB(160, 160, 160), false},      {L"Documents", RGB(230, 190, 60), true},
      {L"Recycle Bin", RGB(90, 140, 200), false}, {L"Control Panel", RGB(80, 170, 90), true},
      {L"Printers", RGB(200, 90, 70), true},      {nullptr, 0, false},
      {L"Links", RGB(230, 190, 60), true},        {L"Settings", RGB(40, 80, 160), false},
      {L"Exit", RGB(40, 80, 160), false},
  };
  // The face as the menu takes it at start-up: the chosen one when it is
  // installed, else Tahoma, else MS Sans Serif.
  ui::TFont font;
  if (!face.empty() && ui::ScreenFontInstalled(face))
    font.SetName(face);
  else
    font.SetName(ui::ScreenFontInstalled(L"Tahoma") ? L"Tahoma" : L"MS Sans Serif");
  font.SetHeight(-MulDiv(8, dpi, 72));
  ui::SelectScope select(dc, font.Handle());
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int row_height = std::max<int>(px(16), tm.tmHeight + px(3));
  const int icon = px(16);
  int y = px(3);
  bool first = true;
  for (const Row& row : rows) {
    if (!row.text) {
      int mid = y + px(4);
      canvas.PenColor = ui::SysColor(COLOR_3DSHADOW);
      canvas.BrushColor = ui::SysColor(COLOR_3DSHADOW);
      canvas.Rectangle(px(4), mid, w - px(4), mid + std::max(1, px(1)));
      y += px(9);
      continue;
    }
    RECT item{px(2), y, w - px(2), y + row_height};
    if (first) {
      canvas.BrushColor = colours.highlight;
      canvas.FillRect(item);
    }
    // The icon: a little folder (tab and body) or a plain tile.
    const int ix = px(5), iy = y + (row_height - icon) / 2;
    if (icons) {
      canvas.PenColor = RGB(64, 64, 64);
      canvas.BrushColor = row.icon;
      if (row.folder) {
        canvas.Rectangle(ix, iy + px(1), ix + px(7), iy + px(5));
        canvas.Rectangle(ix, iy + px(3), ix + px(15), iy + px(14));
      } else {
        canvas.Rectangle(ix + px(1), iy + px(2), ix + px(14), iy + px(14));
        canvas.BrushColor = RGB(255, 255, 255);
        canvas.Rectangle(ix + px(4), iy + px(5), ix + px(11), iy + px(8));
      }
    }
    const COLORREF ink = first ? colours.highlight_text : colours.text;
    SetTextColor(dc, ink);
    RECT text{ix + px(20), y, w - px(4), y + row_height};
    DrawTextW(dc, row.text, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (row.folder) {
      // The submenu arrow.
      const int mid = y + row_height / 2;
      POINT arrow[3] = {{w - px(9), mid - px(3)}, {w - px(9), mid + px(3)}, {w - px(6), mid}};
      ui::UniqueBrush brush(CreateSolidBrush(ink));
      ui::UniquePen pen(CreatePen(PS_SOLID, 1, ink));
      ui::SelectScope b(dc, brush.get());
      ui::SelectScope p(dc, pen.get());
      Polygon(dc, arrow, 3);
    }
    y += row_height;
    first = false;
  }
}

}  // namespace

TOptionsPage::TOptionsPage(ui::TComponent* owner, ui::TPageControl* pages, ui::TTabSheet* sheet, TSettingsHost& host)
    : ui::TComponent(owner), pages_(pages), sheet_(sheet), host_(host) {
  auto check = [this](ui::TWinControl* parent, const wchar_t* name, const wchar_t* caption, int l, int t, int w, int h,
                      void (TOptionsPage::*handler)(ui::TComponent*)) {
    auto* box = new ui::TCheckBox(this, parent, caption, l, t, w, h);
    box->Name = name;
    box->OnClick = [this, handler](ui::TComponent* s) { (this->*handler)(s); };
    return box;
  };

  GroupBoxAppearance = new ui::TGroupBox(this, sheet_, L"Appearance", 3, 5, 221, 242);
  GroupBoxAppearance->Name = L"GroupBoxAppearance";
  CheckBoxShowIcons = check(GroupBoxAppearance, L"CheckBoxShowIcons", L"Show icons in menu", 8, 17, 158, 17,
                            &TOptionsPage::OptionsChanged);
  ImageSampleMenu = new ui::TImage(this, GroupBoxAppearance, 8, 36, 118, 146);
  ImageSampleMenu->Name = L"ImageSampleMenu";
  // The sample follows the boxes as they are (OptionsChanged repaints it).
  ImageSampleMenu->OnPaint = [this](ui::TCanvas& canvas, const RECT& client) {
    ui::TForm* form = ui::FormOf(ImageSampleMenu->Handle());
    // With no face chosen in the box yet, the stored one.
    std::wstring face = FontComboBox ? FontComboBox->SelectedText() : std::wstring();
    if (face.empty()) face = host_.ProgramOptions().FontName;
    PaintSampleMenu(canvas, client, CheckBoxShowIcons->Checked(), face, ui::DpiOf(ImageSampleMenu->Handle()),
                    form ? form->Scheme() : ui::CurrentColourScheme());
  };
  // Beside the sample: the hot key, under a label of two lines.
  LabelMenuHotKey = new ui::TLabel(this, GroupBoxAppearance, L"Open the menu with", 134, 36, 79, 28);
  LabelMenuHotKey->Name = L"LabelMenuHotKey";
  HotKeyMenu = new ui::THotKey(this, GroupBoxAppearance, 134, 66, 79, 21);
  HotKeyMenu->Name = L"HotKeyMenu";
  HotKeyMenu->OnChange = [this](ui::TComponent* s) { OptionsChanged(s); };
  // Under the hot key, beside the sample, in as many lines as the caption takes.
  CheckBoxSortLikeExplorer =
      check(GroupBoxAppearance, L"CheckBoxSortLikeExplorer", L"Sort numbers in names by value (as Explorer)", 134, 96,
            79, 70, &TOptionsPage::OptionsChanged);
  SetWindowLongPtrW(CheckBoxSortLikeExplorer->Handle(), GWL_STYLE,
                    GetWindowLongPtrW(CheckBoxSortLikeExplorer->Handle(), GWL_STYLE) | BS_MULTILINE | BS_TOP);
  LabelMenuItemFont = new ui::TLabel(this, GroupBoxAppearance, L"Menu item font:", 8, 195);
  LabelMenuItemFont->Name = L"LabelMenuItemFont";
  FontComboBox = new TFontComboBox(this, GroupBoxAppearance, 8, 211, 205, 22);
  FontComboBox->Name = L"FontComboBox";
  FontComboBox->OnChange = [this](ui::TComponent* s) { OptionsChanged(s); };

  GroupBoxMenuItems = new ui::TGroupBox(this, sheet_, L"Menu Items", 228, 5, 221, 242);
  GroupBoxMenuItems->Name = L"GroupBoxMenuItems";
  CheckBoxShowFiles = check(GroupBoxMenuItems, L"CheckBoxShowFiles", L"Show files", 8, 17, 97, 17,
                            &TOptionsPage::CheckBoxShowFilesClick);
  CheckBoxShowHiddenFiles = check(GroupBoxMenuItems, L"CheckBoxShowHiddenFiles", L"Show hidden files", 28, 37, 147, 17,
                                  &TOptionsPage::OptionsChanged);
  // Rows 20 apart; the Desktop's files in two lines.
  CheckBoxShowDesktopFiles = check(GroupBoxMenuItems, L"CheckBoxShowDesktopFiles",
                                   L"Show the Desktop's files at the top level", 8, 57, 210, 28,
                                   &TOptionsPage::OptionsChanged);
  SetWindowLongPtrW(CheckBoxShowDesktopFiles->Handle(), GWL_STYLE,
                    GetWindowLongPtrW(CheckBoxShowDesktopFiles->Handle(), GWL_STYLE) | BS_MULTILINE | BS_TOP);
  CheckBoxShowFloppyDrives = check(GroupBoxMenuItems, L"CheckBoxShowFloppyDrives", L"Show floppy drives", 8, 87, 170,
                                   17, &TOptionsPage::OptionsChanged);
  CheckBoxShowOtherObjectsThanDrives =
      check(GroupBoxMenuItems, L"CheckBoxShowOtherObjectsThanDrives", L"Show other objects than drives", 8, 107, 210,
            17, &TOptionsPage::CheckBoxShowOtherObjectsThanDrivesClick);
  CheckBoxShowRecycleBin = check(GroupBoxMenuItems, L"CheckBoxShowRecycleBin", L"Show Recycle Bin", 28, 127, 180, 17,
                                 &TOptionsPage::OptionsChanged);
  CheckBoxShowNetworkNeighborhood =
      check(GroupBoxMenuItems, L"CheckBoxShowNetworkNeighborhood", L"Show Network Neighborhood", 28, 147, 190, 17,
            &TOptionsPage::OptionsChanged);
  LabelIfApplicable = new ui::TLabel(this, GroupBoxMenuItems, L"(if applicable)", 121, 165);
  LabelIfApplicable->Name = L"LabelIfApplicable";
  CheckBoxShowControlPanel = check(GroupBoxMenuItems, L"CheckBoxShowControlPanel", L"Show Control Panel", 28, 180, 159,
                                   17, &TOptionsPage::OptionsChanged);
  CheckBoxShowPrinters = check(GroupBoxMenuItems, L"CheckBoxShowPrinters", L"Show Printers", 28, 200, 135, 17,
                               &TOptionsPage::OptionsChanged);
  CheckBoxShowRemainingObjects = check(GroupBoxMenuItems, L"CheckBoxShowRemainingObjects", L"Show remaining objects",
                                       28, 220, 178, 17, &TOptionsPage::OptionsChanged);

  // Under the groups: starting at sign-in on the left, Apply at the right
  // edge of the groups.
  CheckBoxStartAtSignIn = check(sheet_, L"CheckBoxStartAtSignIn", L"Start Pathwick when I sign in", 11, 259, 200, 17,
                                &TOptionsPage::OptionsChanged);

  // Between the two, in two lines: the hot key in the box is not in force
  // (the column beside the sample takes it in four lines, where three fit).
  LabelHotKeyNotInForce = new ui::TLabel(this, sheet_, L"Taken by another program; not in force", 219, 255, 149, 26);
  LabelHotKeyNotInForce->Name = L"LabelHotKeyNotInForce";
  LabelHotKeyNotInForce->SetVisible(false);

  ButtonApply = new ui::TButton(this, sheet_, L"Apply", 374, 255, 75, 25);
  ButtonApply->Name = L"ButtonApply";
  ButtonApply->OnClick = [this](ui::TComponent* s) { ButtonApplyClick(s); };
  ButtonApply->SetEnabled(false);
}

void TOptionsPage::SetOptionsPageFromOptions() {
  const TOptionsType& options = host_.ProgramOptions();
  // The boxes, in this order; each change runs its click handler.
  CheckBoxShowIcons->SetChecked(options.ShowIcons);
  CheckBoxShowFiles->SetChecked(options.ShowFiles);
  CheckBoxShowHiddenFiles->SetChecked(options.ShowHiddenFiles);
  CheckBoxShowControlPanel->SetChecked(options.ShowControlPanel);
  CheckBoxShowFloppyDrives->SetChecked(options.ShowFloppyDrives);
  CheckBoxShowOtherObjectsThanDrives->SetChecked(options.ShowOtherObjectsThanDrives);
  CheckBoxShowRecycleBin->SetChecked(options.ShowRecycleBin);
  CheckBoxShowNetworkNeighborhood->SetChecked(options.ShowNetworkNeighborhood);
  CheckBoxShowPrinters->SetChecked(options.ShowPrinters);
  CheckBoxShowRemainingObjects->SetChecked(options.ShowRemainingObjects);
  // Whether the system starts the program is the system's to say: the Run
  // key, not the options.
  CheckBoxStartAtSignIn->SetChecked(StartsAtSignIn());
  HotKeyMenu->SetHotKey(options.MenuHotKey);
  // A stored key another program held at start-up is shown with the note.
  LabelHotKeyNotInForce->SetVisible(options.MenuHotKey != 0 && host_.MenuHotKeyInForce() != options.MenuHotKey);
  CheckBoxSortLikeExplorer->SetChecked(options.SortLikeExplorer);
  CheckBoxShowDesktopFiles->SetChecked(options.ShowDesktopFiles);
  ShowSample();
  // The dependent controls, whether or not a box changed above.
  CheckBoxShowHiddenFiles->SetEnabled(CheckBoxShowFiles->Checked());
  bool others = CheckBoxShowOtherObjectsThanDrives->Checked();
  CheckBoxShowControlPanel->SetEnabled(others);
  CheckBoxShowRecycleBin->SetEnabled(others);
  CheckBoxShowNetworkNeighborhood->SetEnabled(others);
  CheckBoxShowPrinters->SetEnabled(others);
  CheckBoxShowRemainingObjects->SetEnabled(others);
  LabelIfApplicable->SetEnabled(others);
}

void TOptionsPage::OptionsChanged(ui::TComponent*) {
  ButtonApply->SetEnabled(true);
  ShowSample();
}

void TOptionsPage::ShowSample() {
  if (ImageSampleMenu) InvalidateRect(ImageSampleMenu->Handle(), nullptr, TRUE);
}

void TOptionsPage::CheckBoxShowFilesClick(ui::TComponent* sender) {
  CheckBoxShowHiddenFiles->SetEnabled(CheckBoxShowFiles->Checked());
  OptionsChanged(sender);
}

void TOptionsPage::CheckBoxShowOtherObjectsThanDrivesClick(ui::TComponent* sender) {
  bool others = CheckBoxShowOtherObjectsThanDrives->Checked();
  CheckBoxShowControlPanel->SetEnabled(others);
  CheckBoxShowRemainingObjects->SetEnabled(others);
  CheckBoxShowNetworkNeighborhood->SetEnabled(others);
  CheckBoxShowPrinters->SetEnabled(others);
  CheckBoxShowRecycleBin->SetEnabled(others);
  LabelIfApplicable->SetEnabled(others);
  OptionsChanged(sender);
}

void TOptionsPage::PageControlChange(ui::TComponent*) {
  if (pages_->ActivePage() != sheet_) return;
  // Show the stored font; an unapplied choice is discarded. No match (a face
  // that is not installed) leaves the selection as it was.
  for (int i = 0; i < FontComboBox->ItemCount(); ++i) {
    if (FontComboBox->Item(i) == host_.ProgramOptions().FontName) {
      FontComboBox->SetItemIndex(i);
      break;
    }
  }
  ShowSample();
}

void TOptionsPage::ButtonApplyClick(ui::TComponent*) {
  TOptionsType& options = host_.ProgramOptions();
  // The boxes into the options.
  options.ShowFiles = CheckBoxShowFiles->Checked();
  options.ShowIcons = CheckBoxShowIcons->Checked();
  options.ShowHiddenFiles = CheckBoxShowHiddenFiles->Checked();
  options.ShowFloppyDrives = CheckBoxShowFloppyDrives->Checked();
  options.ShowOtherObjectsThanDrives = CheckBoxShowOtherObjectsThanDrives->Checked();
  options.ShowRecycleBin = CheckBoxShowRecycleBin->Checked();
  options.ShowNetworkNeighborhood = CheckBoxShowNetworkNeighborhood->Checked();
  options.ShowControlPanel = CheckBoxShowControlPanel->Checked();
  options.ShowPrinters = CheckBoxShowPrinters->Checked();
  options.ShowRemainingObjects = CheckBoxShowRemainingObjects->Checked();
  options.SortLikeExplorer = CheckBoxSortLikeExplorer->Checked();
  options.ShowDesktopFiles = CheckBoxShowDesktopFiles->Checked();
  // No selection stores the empty name.
  options.FontName = FontComboBox->SelectedText();
  // Unlike start-up, no check that the face is installed.
  host_.MeasuringCanvas().Font.SetName(options.FontName);
  // The menu's measures follow the face.
  host_.MeasuringFontChanged();
  // The hot key before the store: one the system refuses is neither in force
  // nor stored, and the one before stays both.
  std::wstring refusal;
  const WORD hot_key = HotKeyMenu->HotKey();
  const bool hot_key_taken = !host_.SetMenuHotKey(hot_key, refusal);
  if (!hot_key_taken) options.MenuHotKey = hot_key;
  // The key in the box is in force now, or is not for this refusal.
  LabelHotKeyNotInForce->SetVisible(hot_key_taken);
  // Stored; a failure leaves the menu as it is and Apply enabled.
  SaveOptions(options);
  // The top level is built again; the Links submenu picks the options up when it is next rebuilt.
  host_.OptionsApplied();
  SetStartAtSignIn(CheckBoxStartAtSignIn->Checked());
  // The refused key stays in the box and Apply stays enabled: it is still pending.
  if (hot_key_taken) throw ui::Error(refusal);
  // Nothing is pending.
  ButtonApply->SetEnabled(false);
}
