#pragma once
// TOptionsPage: the Options page of the settings window, its controls (owned
// by the page, on the given tab sheet) and its handlers. See OptionsPage.cpp.

#include "settings/SettingsHost.h"
#include "ui/Component.h"

namespace ui {
class TButton;
class TCheckBox;
class TGroupBox;
class THotKey;
class TImage;
class TLabel;
class TPageControl;
class TTabSheet;
}  // namespace ui
class TFontComboBox;

class TOptionsPage : public ui::TComponent {
 public:
  // pages is the page control the sheet belongs to: entering the sheet shows
  // the stored font again (PageControlChange).
  TOptionsPage(ui::TComponent* owner, ui::TPageControl* pages, ui::TTabSheet* sheet, TSettingsHost& host);

  // Run at start-up after the options are loaded: the boxes from the host's
  // record, then the dependent states.
  void SetOptionsPageFromOptions();

  // Every box's click and every change of the font or the hot key: a choice
  // is pending, Apply is enabled.
  void OptionsChanged(ui::TComponent* sender);
  // Show files and Show other objects than drives also enable the boxes that
  // depend on them.
  void CheckBoxShowFilesClick(ui::TComponent* sender);
  void CheckBoxShowOtherObjectsThanDrivesClick(ui::TComponent* sender);
  // The page control's OnChange: does something only when this page is entered.
  void PageControlChange(ui::TComponent* sender);
  void ButtonApplyClick(ui::TComponent* sender);
  // The sample menu is drawn again from the boxes as they are now.
  void ShowSample();

  ui::TGroupBox* GroupBoxAppearance = nullptr;
  ui::TCheckBox* CheckBoxShowIcons = nullptr;
  ui::TImage* ImageSampleMenu = nullptr;
  ui::TLabel* LabelMenuItemFont = nullptr;
  TFontComboBox* FontComboBox = nullptr;
  ui::TGroupBox* GroupBoxMenuItems = nullptr;
  ui::TCheckBox* CheckBoxShowFiles = nullptr;
  ui::TCheckBox* CheckBoxShowHiddenFiles = nullptr;
  ui::TCheckBox* CheckBoxShowDesktopFiles = nullptr;
  ui::TCheckBox* CheckBoxShowFloppyDrives = nullptr;
  ui::TCheckBox* CheckBoxShowOtherObjectsThanDrives = nullptr;
  ui::TCheckBox* CheckBoxShowRecycleBin = nullptr;
  ui::TCheckBox* CheckBoxShowNetworkNeighborhood = nullptr;
  ui::TLabel* LabelIfApplicable = nullptr;
  ui::TCheckBox* CheckBoxShowControlPanel = nullptr;
  ui::TCheckBox* CheckBoxShowPrinters = nullptr;
  ui::TCheckBox* CheckBoxShowRemainingObjects = nullptr;
  ui::TCheckBox* CheckBoxStartAtSignIn = nullptr;
  ui::TLabel* LabelMenuHotKey = nullptr;
  ui::THotKey* HotKeyMenu = nullptr;
  // Shown while the key in the box is not in force (another program holds
  // it): from start-up until an Apply registers a key, and after a refused one.
  ui::TLabel* LabelHotKeyNotInForce = nullptr;
  ui::TCheckBox* CheckBoxSortLikeExplorer = nullptr;
  ui::TButton* ButtonApply = nullptr;

 private:
  ui::TPageControl* pages_;
  ui::TTabSheet* sheet_;
  TSettingsHost& host_;
};
