#pragma once
// TMainForm: the settings window and the owner window of every popup menu the
// program tracks. It owns the tray icon, the tray menu M with its fixed tail,
// the page control with the Links, Options and About pages, and the two
// shared system image lists.
//
// The form's handlers of its typed events (menu commands, owner drawing,
// WM_INITMENUPOPUP, WM_MENUCHAR, the right button, the end of the session)
// take the place of the default handling and route the tray menu's messages
// to the menu engine TrayMenu (src/menu), which the form owns and hosts.
//
// The pages are objects of their own (settings/LinksPage.h, OptionsPage.h,
// AboutPage.h) that the form owns and wires; the form is their host
// (settings/SettingsHost.h).

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DesktopWatcher.h"
#include "links/LinksWatcher.h"
#include "menu/TrayMenuHost.h"
#include "settings/SettingsHost.h"
#include "tray/TrayIcon.h"
#include "ui/Controls.h"
#include "ui/ErrorLog.h"
#include "ui/Form.h"
#include "ui/Graphics.h"
#include "ui/Menu.h"

namespace ui {
class TPageControl;
class TTabSheet;
class TTimer;
}  // namespace ui
namespace app {
class InstanceLock;
class TFolderMenus;
}  // namespace app
class TAboutPage;
class TLinksPage;
class TOptionsPage;
class TTrayMenu;

class TMainForm : public ui::TForm, public TTrayMenuHost, public TSettingsHost {
 public:
  explicit TMainForm(ui::TComponent* owner);
  ~TMainForm() override;

  // Start-up, run once by the program entry after construction. It leaves
  // the settings pages to EnsurePages.
  void FormCreate(ui::TComponent* sender);
  // Builds the page control and the Links, Options and About pages with their
  // start-up steps, once, when the window is first shown. Until then
  // PageControl, the tab sheets and the pages are null. The window becomes
  // sizeable (never smaller than its made size), takes the size remembered
  // in the options store and the user's colour scheme.
  void EnsurePages();
  // The pages take the colour scheme in force (at the system's change too).
  void FollowPageColours();
  // Stores the window's client size (96-DPI pixels) for the next start; run
  // when the user has moved or resized the window.
  void RememberWindowSize();
  void FormCloseQuery(ui::TComponent* sender, bool& can_close);

  // Tray icon and tray menu.
  void TrayIconMouseUp(ui::TComponent* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y);
  void MenuItemSettingsClick(ui::TMenuItem* sender);
  void MenuItemExitClick(ui::TMenuItem* sender);
  // The end of the program, for Exit and the end of the session: the
  // session's instance given up (Instance) so that a start from now on takes
  // its place, LeaveScreen,
  // SaveOptions (a failure reported, and shown when show_failure is true),
  // then the quit request. What is left the program entry leaves to the
  // system (WinMain.cpp).
  void EndProgram(bool show_failure);
  // The program ends: the session's instance is given up (Instance), and no
  // hand-over is answered from now on, so a start from now on takes the
  // program's place instead of handing its action to it. Idempotent.
  void GiveUpInstance();
  // Off the screen at once: an open tray menu closes, the icon leaves the
  // notification area, and no window of the program stays visible.
  void LeaveScreen();

  // The tray menu engine's host.
  HWND OwnerWindow() override { return Handle(); }
  HIMAGELIST SmallImages() override;  // made on first need
  void SetTrayPicture(const ui::TIcon& icon) override;
  void MenuItemObjectClick(ui::TMenuItem* sender) override;
  void MenuItemALinkClick(ui::TMenuItem* sender) override;

  // Message handlers: the form's typed events (ui/Form.h), and the
  // program's own hand-over message.
  void WMQueryEndSession(bool& can_end);
  void WMEndSession(bool ending);
  void WMCommand(WORD id);                     // a menu item chosen: its Click
  bool WMDrawItem(DRAWITEMSTRUCT& dis);        // menu engine: DrawMenuItem
  bool WMMeasureItem(MEASUREITEMSTRUCT& mis);  // menu engine: MeasureMenuItem
  void WMInitMenuPopup(HMENU menu);            // menu engine: InitMenuPopup
  void WMRButtonDown();                        // menu engine: ShowSelectedItemContextMenu
  void WMHandOver(ui::TMessage& m);            // a later start's action (app/SingleInstance.h)
  void WMCopyData(ui::TMessage& m);            // a later start's folder menu (app::kFolderMenuCopyTag)
  void WMHotKey(int id);                       // the menu's hot key: the tray menu at the cursor
  void WMShowWindow(bool showing);             // EnsurePages before the first showing

  // A folder's menu at the cursor (app/FolderMenus.h, made on first need).
  void ShowFolderMenu(const std::wstring& folder);

  // A change of the links folder, seen by Watcher: the Links page and the
  // Links submenu show the folder as it is now.
  void LinksFolderChanged();

  // The pages' host (the menu engine's are above).
  HIMAGELIST LargeImages() override;  // made on first need
  void MeasuringFontChanged() override;
  void OptionsApplied() override;
  // The program's options record: loaded at start-up, written by Apply,
  // saved at the end; the form owns it and hands it to the pages.
  TOptionsType& ProgramOptions() override { return options_; }
  // Registers the menu's hot key on this window in place of the one before,
  // which stays when the new one is refused (also at start-up).
  bool SetMenuHotKey(WORD hot_key, std::wstring& refusal) override;
  WORD MenuHotKeyInForce() override { return menu_hot_key_.HotKey(); }

  // Components.
  ui::TPopupMenu* M = nullptr;
  ui::TMenuItem* Separator = nullptr;
  ui::TMenuItem* MenuItemLinks = nullptr;
  ui::TMenuItem* MenuItemSettings = nullptr;
  ui::TMenuItem* MenuItemExit = nullptr;
  TTrayIcon* TrayIcon = nullptr;
  // The session's instance lock, set by the program entry; null in tests.
  app::InstanceLock* Instance = nullptr;
  std::unique_ptr<TLinksWatcher> Watcher;  // started at start-up, stopped first when the form goes
  // Rebuilds the tray menu's top level when the desktop changes; started after
  // its first build, gone before anything else when the form goes.
  std::unique_ptr<TDesktopWatcher> DesktopWatcher;
  HIMAGELIST ImageList = nullptr;       // the system's small icons; shared, never destroyed
  HIMAGELIST ImageListLarge = nullptr;  // the system's large icons; shared likewise
  // The tray menu engine; it holds M and
  // the fixed items by reference and goes before them.
  std::unique_ptr<TTrayMenu> TrayMenu;
  // The folder menus' engine and owner window, made at the first request;
  // it reads the options record and the measuring canvas and goes before
  // them.
  std::unique_ptr<app::TFolderMenus> FolderMenus;

  ui::TPageControl* PageControl = nullptr;
  ui::TTabSheet* TabSheetLinks = nullptr;
  ui::TTabSheet* TabSheetOptions = nullptr;
  ui::TTabSheet* TabSheetAbout = nullptr;

  TLinksPage* LinksPage = nullptr;
  TOptionsPage* OptionsPage = nullptr;
  TAboutPage* AboutPage = nullptr;

  // The canvas all menu text is measured with, on a memory device context of
  // the form's own: 8 points, regular, the face chosen at start-up or on Apply.
  ui::TCanvas& MeasuringCanvas() override { return measuring_canvas_; }

 private:
  TOptionsType options_;  // the defaults until FormCreate loads the stored ones
  ui::TCanvas measuring_canvas_;
  ui::UniqueMemDC measuring_dc_;
  ui::TGlobalHotKey menu_hot_key_;
  bool ending_ = false;  // EndProgram has begun: no more hand-overs
};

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
