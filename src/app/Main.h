#pragma once
// TMainForm: the settings window and the owner window of every popup menu the
// program tracks. It owns the tray icon, the tray menu M with its fixed tail,
// the page control with the Links, Options and About pages, and the two
// shared system image lists.
//
// The form's message handlers (WM_COMMAND, WM_MEASUREITEM, WM_DRAWITEM,
// WM_INITMENUPOPUP, WM_RBUTTONDOWN, WM_QUERYENDSESSION, WM_ENDSESSION) take
// the place of the default handling and route the tray menu's messages to the
// menu engine (src/menu).
//
// The pages are built by the settings window's own files: CreateLinksPage
// (settings/LinksPage.cpp), CreateOptionsPage (settings/OptionsPage.cpp),
// CreateAboutPage (settings/AboutPage.cpp); their handlers live there too.

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "tray/KelmTrayIcon.h"
#include "ui/errorlog.h"
#include "ui/form.h"
#include "ui/graphics.h"
#include "ui/menu.h"

namespace ui {
class TPageControl;
class TTabSheet;
class TLabel;
class TCheckBox;
class TButton;
class TGroupBox;
class TImage;
class TListView;
class TSpeedButton;
class TStaticText;
}  // namespace ui
class TFontComboBox;

class TMainForm : public ui::TForm {
 public:
  explicit TMainForm(ui::TComponent* owner);
  ~TMainForm() override;

  // Start-up, run once by the program entry after construction.
  void FormCreate(ui::TComponent* sender);
  void FormCloseQuery(ui::TComponent* sender, bool& can_close);

  // Tray icon and tray menu.
  void TrayIconMouseUp(ui::TComponent* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y);
  void MenuItemSettingsClick(ui::TMenuItem* sender);
  void MenuItemExitClick(ui::TMenuItem* sender);
  void MenuItemObjectClick(ui::TMenuItem* sender);   // menu/RootMenu.cpp
  void MenuItemALinkClick(ui::TMenuItem* sender);    // menu/LinksMenu.cpp

  // Message handlers.
  void WMQueryEndSession(ui::TMessage& m);
  void WMEndSession(ui::TMessage& m);
  void WMCommand(ui::TMessage& m);
  void WMDrawItem(ui::TMessage& m);       // menu engine: DrawMenuItem
  void WMMeasureItem(ui::TMessage& m);    // menu engine: MeasureMenuItem
  void WMInitMenuPopup(ui::TMessage& m);  // menu engine: InitMenuPopup
  void WMRButtonDown(ui::TMessage& m);    // menu/ContextMenus.cpp
  void WMHandOver(ui::TMessage& m);       // a later start's action (app/SingleInstance.h)

  // Options page (settings/OptionsPage.cpp).
  void CheckBoxShowIconsClick(ui::TComponent* sender);
  void CheckBoxShowFilesClick(ui::TComponent* sender);
  void CheckBoxShowHiddenFilesClick(ui::TComponent* sender);
  void CheckBoxShowFloppyDrivesClick(ui::TComponent* sender);
  void CheckBoxShowOtherObjectsThanDrivesClick(ui::TComponent* sender);
  void CheckBoxShowRecycleBinClick(ui::TComponent* sender);
  void CheckBoxShowNetworkNeighborhoodClick(ui::TComponent* sender);
  void CheckBoxShowControlPanelClick(ui::TComponent* sender);
  void CheckBoxShowPrintersClick(ui::TComponent* sender);
  void CheckBoxShowRemainingObjectsClick(ui::TComponent* sender);
  void FontComboBoxChange(ui::TComponent* sender);
  void PageControlChange(ui::TComponent* sender);
  void ButtonApplyClick(ui::TComponent* sender);
  void LabelEmailClick(ui::TComponent* sender);  // settings/AboutPage.cpp
  // Start-up steps 9 and 10: the boxes from Options, then the dependent states.
  void SetOptionsPageFromOptions();

  // Links page (settings/LinksPage.cpp).
  void FillLinksList();
  std::wstring SelectedLinkPath();
  void UpdateViewMenu();
  void SetViewStyle(int style);  // the list view's own style operation
  int ViewStyle() const;
  void MenuItemLargeIconsClick(ui::TMenuItem* sender);
  void MenuItemSmallIconsClick(ui::TMenuItem* sender);
  void MenuItemListClick(ui::TMenuItem* sender);
  void MenuItemDetailsClick(ui::TMenuItem* sender);
  void SpeedButtonLargeIconsClick(ui::TComponent* sender);
  void SpeedButtonSmallIconsClick(ui::TComponent* sender);
  void SpeedButtonListClick(ui::TComponent* sender);
  void SpeedButtonDetailsClick(ui::TComponent* sender);
  void ListViewChange(ui::TComponent* sender);
  void ListViewDblClick(ui::TComponent* sender);
  void SpeedButtonPropertiesClick(ui::TComponent* sender);
  void ListViewEdited(ui::TComponent* sender, std::wstring& text, bool& accept);
  void ListViewMouseUp(ui::TComponent* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y);
  // Start-up steps 11 and 12: column widths, view style, menu marks, button.
  void SetUpLinksPage();

  // Links folder watcher (settings/FileChange.cpp) and drops (settings/filedrag.cpp).
  void LinksWatcherTerminate(ui::TComponent* sender);
  void FileDragDrop(ui::TComponent* sender);

  // Components.
  ui::TPopupMenu* M = nullptr;
  ui::TMenuItem* Separator = nullptr;
  ui::TMenuItem* MenuItemLinks = nullptr;
  ui::TMenuItem* MenuItemSettings = nullptr;
  ui::TMenuItem* MenuItemExit = nullptr;
  TKelmTrayIcon* TrayIcon = nullptr;
  HIMAGELIST ImageList = nullptr;       // the system's small icons; shared, never destroyed
  HIMAGELIST ImageListLarge = nullptr;  // the system's large icons; shared likewise

  ui::TPageControl* PageControl = nullptr;
  ui::TTabSheet* TabSheetLinks = nullptr;
  ui::TTabSheet* TabSheetOptions = nullptr;
  ui::TTabSheet* TabSheetAbout = nullptr;

  // Links page.
  ui::TStaticText* StaticText1 = nullptr;
  ui::TSpeedButton* SpeedButtonProperties = nullptr;
  ui::TSpeedButton* SpeedButtonLargeIcons = nullptr;
  ui::TSpeedButton* SpeedButtonSmallIcons = nullptr;
  ui::TSpeedButton* SpeedButtonList = nullptr;
  ui::TSpeedButton* SpeedButtonDetails = nullptr;
  ui::TListView* ListView = nullptr;
  ui::TLabel* DummyLabel = nullptr;
  ui::TPopupMenu* PopupMenuListView = nullptr;
  ui::TMenuItem* MenuItemView = nullptr;
  ui::TMenuItem* MenuItemLargeIcons = nullptr;
  ui::TMenuItem* MenuItemSmallIcons = nullptr;
  ui::TMenuItem* MenuItemList = nullptr;
  ui::TMenuItem* MenuItemDetails = nullptr;

  // Options page.
  ui::TGroupBox* GroupBox1 = nullptr;
  ui::TCheckBox* CheckBoxShowIcons = nullptr;
  ui::TImage* Image1 = nullptr;
  ui::TLabel* Label1 = nullptr;
  TFontComboBox* FontComboBox = nullptr;
  ui::TGroupBox* GroupBox2 = nullptr;
  ui::TCheckBox* CheckBoxShowFiles = nullptr;
  ui::TCheckBox* CheckBoxShowHiddenFiles = nullptr;
  ui::TCheckBox* CheckBoxShowFloppyDrives = nullptr;
  ui::TCheckBox* CheckBoxShowOtherObjectsThanDrives = nullptr;
  ui::TCheckBox* CheckBoxShowRecycleBin = nullptr;
  ui::TCheckBox* CheckBoxShowNetworkNeighborhood = nullptr;
  ui::TLabel* LabelIfApplicable = nullptr;
  ui::TCheckBox* CheckBoxShowControlPanel = nullptr;
  ui::TCheckBox* CheckBoxShowPrinters = nullptr;
  ui::TCheckBox* CheckBoxShowRemainingObjects = nullptr;
  ui::TButton* ButtonApply = nullptr;

  // About page.
  ui::TImage* ImageAppIcon = nullptr;

  // The canvas all menu text is measured with (DummyLabel's): 8 points,
  // regular, the face chosen at start-up or on Apply.
  ui::TCanvas& MeasuringCanvas() { return measuring_canvas_; }

  // Set while the tray menu is being tracked; see TrayIconMouseUp.
  bool TrayMenuOpen() const { return tray_menu_open_; }
  // Runs work now, or, while the tray menu is open, right after it closes:
  // for changes that would rebuild items of the open menu.
  void DeferUntilMenuClosed(std::function<void()> work);
  // Start-up step 14 (settings/filedrag.cpp).
  void CreateFileDrag();

 private:
  void CreateFixedMenu();
  void CreateLinksPage();    // settings/LinksPage.cpp
  void CreateOptionsPage();  // settings/OptionsPage.cpp
  void CreateAboutPage();    // settings/AboutPage.cpp

  ui::TCanvas measuring_canvas_;
  ui::UniqueMemDC measuring_dc_;
  bool tray_menu_open_ = false;
  std::vector<std::function<void()>> deferred_;
};

extern TMainForm* MainForm;

// The program's set-up of the user-interface thread before any form exists:
// the common controls, the application's title "Pathwick" and its window.
// COM is the caller's (a ui::ComInit for the thread's lifetime).
void InitializeApplication();

// The error log of the program: "Pathwick.log" beside the executable, or in
// the user's local application data folder (under "Pathwick") when the
// executable's folder takes no file. SetUpErrorLog names those places and
// sends every reported error there; the program entry calls it before the
// main form is made (the About page shows the place). Without it, as in
// tests, the log has no place and nothing is written.
ui::TErrorLog& ProgramErrorLog();
void SetUpErrorLog();
