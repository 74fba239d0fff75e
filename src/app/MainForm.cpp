#include "app/MainForm.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <future>
#include <system_error>

#include "res/resource.h"
#include "app/FolderMenus.h"
#include "app/SingleInstance.h"
#include "links/LinksFolder.h"
#include "links/LinksWatcher.h"
#include "menu/TrayMenu.h"
#include "options/Options.h"
#include "settings/AboutPage.h"
#include "settings/LinksPage.h"
#include "settings/OptionsPage.h"
#include "shell/ShellRoutines.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/Controls.h"
#include "ui/Dpi.h"
#include "ui/ErrorLog.h"
#include "ui/Errors.h"
#include "ui/ListView.h"
#include "ui/Screen.h"
#include "ui/Timer.h"

using ui::TMouseButton;
using ui::TShiftState;

ui::TErrorLog& ProgramErrorLog() {
  static ui::TErrorLog log;
  return log;
}

void SetUpErrorLog() {
  std::vector<std::wstring> places;
  const std::wstring exe = ui::ExecutablePath();
  if (std::wstring folder = ui::FolderOf(exe); !folder.empty()) places.push_back(folder + L"\\Pathwick.log");
  ui::CoTaskMem<wchar_t> local;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, local.put())) && local)
    places.push_back(std::wstring(local.get()) + L"\\Pathwick\\Pathwick.log");
  ProgramErrorLog() = ui::TErrorLog(std::move(places));
  ui::Application().OnReport = [](const std::wstring& text) { ProgramErrorLog().Append(text); };
}

void InitializeApplication() {
  // Before the first window: the program scales its own sizes per monitor.
  ui::EnablePerMonitorDpiAwareness();
  ui::Application().SetTitle(L"Pathwick");
  ui::Application().Initialize(IDI_MAINICON);
}

TMainForm::TMainForm(ui::TComponent* owner) : ui::TForm(owner, L"Pathwick", 459, 314) {
  ui::WindowDC screen(nullptr);
  measuring_dc_.reset(CreateCompatibleDC(screen.get()));
  measuring_canvas_.SetHandle(measuring_dc_.get());
  measuring_canvas_.Font.SetSize(8);

  M = new ui::TPopupMenu(this);
  M->Name = L"M";
  M->AutoPopup = false;
  TTrayMenuItems fixed = CreateFixedItems(*M);
  Separator = fixed.Separator;
  MenuItemLinks = fixed.MenuItemLinks;
  MenuItemSettings = fixed.MenuItemSettings;
  MenuItemSettings->OnClick = [this](ui::TMenuItem* s) { MenuItemSettingsClick(s); };
  MenuItemExit = fixed.MenuItemExit;
  MenuItemExit->OnClick = [this](ui::TMenuItem* s) { MenuItemExitClick(s); };
  TrayMenu = std::make_unique<TTrayMenu>(*this, *M, fixed, options_);

  Watcher = std::make_unique<TLinksWatcher>();
  Watcher->OnChange = [this] { LinksFolderChanged(); };
  DesktopWatcher = std::make_unique<TDesktopWatcher>(*this, *TrayMenu);

  TrayIcon = new TTrayIcon(this);
  TrayIcon->Name = L"TrayIcon";
  TrayIcon->SetHint(L"Pathwick");
  TrayIcon->SetSeparateIcon(true);
  TrayIcon->OnMouseUp = [this](ui::TComponent* s, TMouseButton b, TShiftState sh, int x, int y) {
    TrayIconMouseUp(s, b, sh, x, y);
  };
  // Enter, Space, the Apps key or Shift+F10 on the focused icon: the menu at
  // the icon, once (a second press while it is open does nothing).
  TrayIcon->OnKeySelect = [this](ui::TComponent* s, int x, int y) {
    if (!TrayMenu->TrayMenuOpen()) TrayIconMouseUp(s, TMouseButton::Left, 0, x, y);
  };
  // The pointer on its way to a click: the menu's icons are made now, so the
  // first opening finds them.
  TrayIcon->OnMouseMove = [this](ui::TComponent*, TShiftState, int, int) {
    if (TrayMenu->IconsPending()) TrayMenu->EnsureIcons();
  };

  OnCloseQuery = [this](ui::TComponent* s, bool& can_close) { FormCloseQuery(s, can_close); };
  OnQueryEndSession = [this](bool& can_end) { WMQueryEndSession(can_end); };
  OnEndSession = [this](bool ending) { WMEndSession(ending); };
  OnDrawItem = [this](DRAWITEMSTRUCT& dis) { return WMDrawItem(dis); };
  OnMeasureItem = [this](MEASUREITEMSTRUCT& mis) { return WMMeasureItem(mis); };
  OnMenuCommand = [this](WORD id) { WMCommand(id); };
  OnInitMenuPopup = [this](HMENU menu, UINT, bool) { WMInitMenuPopup(menu); };
  OnMouseDown = [this](ui::TComponent*, TMouseButton button, TShiftState, int, int) {
    if (button == TMouseButton::Right) WMRButtonDown();
  };
  OnMenuChar = [this](wchar_t ch, UINT flags, HMENU menu) { return TrayMenu->MenuChar(ch, flags, menu); };
  OnSettingChange = [this](UINT action, const wchar_t* area) {
    TrayMenu->SettingChange(action, area);
    if (area && lstrcmpiW(area, L"ImmersiveColorSet") == 0) FollowPageColours();
  };
  OnMenuRButtonUp = [this](HMENU menu, UINT position) { TrayMenu->MenuRButtonUp(menu, position); };
  OnSysColorChange = [this] {
    TrayMenu->FollowColourScheme();
    FollowPageColours();
  };
  OnSizeMoveEnd = [this] { RememberWindowSize(); };
  SetMessageHandler(app::HandOverMessage(), [this](ui::TMessage& m) { WMHandOver(m); });
  SetMessageHandler(WM_COPYDATA, [this](ui::TMessage& m) { WMCopyData(m); });
  OnHotKey = [this](int id) { WMHotKey(id); };
  OnShow = [this](bool showing) { WMShowWindow(showing); };
}

TMainForm::~TMainForm() {
  DesktopWatcher.reset();
  // The watcher's handler works on this form: no change may reach it from now.
  if (Watcher) Watcher->StopLinksWatcher();
  // The engine reads the form's options record and measuring canvas, which
  // go before it otherwise.
  FolderMenus.reset();
  TrayMenu.reset();
}

void TMainForm::FormCreate(ui::TComponent*) {
  try {
    // The notification icon first: nothing of the menu is needed for it, and
    // My Computer's icon, as its class names it, needs no shell yet; the
    // menu's icons, when first made, give it the shell's own. A refusal (the
    // shell not ready yet at logon) is reported and start-up goes on: the
    // icon is added again when the task bar announces itself.
    {
      ui::TIcon picture;
      picture.Adopt(MyComputerClassIcon().release());
      if (!picture.Empty()) TrayIcon->SetIcon(picture);
    }
    try {
      TrayIcon->SetActive(true);
    } catch (const std::exception& e) {
      ui::Application().HandleException(e);
    }
    // The menus' icons, and with them the system image lists, wait for the
    // first opening of the tray menu, or for the pointer coming over the
    // tray icon before it.
    TrayMenu->SetIconsOnFirstNeed(true);
    // The stored options. A stored value of the wrong type is reported, and start-up goes on
    // with that option's default.
    try {
      LoadOptions(options_);
    } catch (const ui::Error& e) {
      ui::Application().HandleException(e);
    }
    // The menu's hot key; a stored one that another program holds is reported.
    if (std::wstring refusal; !SetMenuHotKey(options_.MenuHotKey, refusal))
      ui::Application().HandleException(ui::Error(refusal));
    // The measuring font: the stored face when installed, else Tahoma, else
    // MS Sans Serif. The record's FontName itself stays as stored.
    if (ui::ScreenFontInstalled(options_.FontName))
      measuring_canvas_.Font.SetName(options_.FontName);
    else if (ui::ScreenFontInstalled(L"Tahoma"))
      measuring_canvas_.Font.SetName(L"Tahoma");
    else
      measuring_canvas_.Font.SetName(L"MS Sans Serif");
    // The item height and the number of items a menu column takes.
    TrayMenu->UpdateMeasures();
    // The owner drawing's scratch icon and bitmap.
    TrayMenu->CreateOwnerDrawScratch();
    // The system's menus and the title bar in the user's colour scheme.
    TrayMenu->FollowColourScheme();
    // The links folder: one that cannot be made is reported once, naming it
    // and why, and the program runs on without links.
    if (const std::wstring links = GetLinksDir(); const DWORD error = LinksDirError())
      ui::Application().HandleException(ui::Error(L"The links folder " + links + L" cannot be made: " +
                                                  ui::SysErrorMessage(error) + L". Pathwick runs without links."));
    // The tray menu's top level and its Links submenu.
    TrayMenu->BuildRootMenu();
    TrayMenu->BuildLinksMenu();
    // The desktop's watcher keeps the menu built above in step.
    DesktopWatcher->Start();
    // Start in the tray: the loop minimises the application instead of
    // showing the form.
    WindowState = ui::TWindowState::Minimized;
    // The watcher that keeps the Links submenu (and the Links list, once
    // there is one) current.
    Watcher->StartLinksWatcher();
    // The settings pages wait until the window is first shown: the tray icon
    // and the menu do not need them, and with them come the common controls
    // and the shell's image lists.
  } catch (const std::exception& e) {
    ui::Application().HandleException(e);
  }
}

namespace {

// A system image list, shared with the shell. Asked by type alone: the lists
// are the same, and the shell reads no file for them (an empty path has it
// resolve the desktop).
HIMAGELIST SystemImages(UINT size_flag) {
  SHFILEINFOW sfi{};
  return reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"x", FILE_ATTRIBUTE_NORMAL, &sfi, sizeof sfi,
                                                     SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | size_flag));
}

}  // namespace

HIMAGELIST TMainForm::SmallImages() {
  if (!ImageList) ImageList = SystemImages(SHGFI_SMALLICON);
  return ImageList;
}

HIMAGELIST TMainForm::LargeImages() {
  if (!ImageListLarge) ImageListLarge = SystemImages(SHGFI_LARGEICON);
  return ImageListLarge;
}

namespace {
// The settings window's size at 96 DPI, and its least.
constexpr int kPagesWidth = 459, kPagesHeight = 314;
}  // namespace

void TMainForm::EnsurePages() {
  if (PageControl) return;
  PageControl = new ui::TPageControl(this, this, 0, 0, kPagesWidth, kPagesHeight);
  PageControl->Name = L"PageControl";
  TabSheetLinks = PageControl->AddPage(L"Links");
  TabSheetLinks->Name = L"TabSheetLinks";
  TabSheetOptions = PageControl->AddPage(L"Options");
  TabSheetOptions->Name = L"TabSheetOptions";
  TabSheetAbout = PageControl->AddPage(L"About");
  TabSheetAbout->Name = L"TabSheetAbout";
  PageControl->SetActivePage(TabSheetLinks);
  PageControl->OnChange = [this](ui::TComponent* s) { OptionsPage->PageControlChange(s); };

  LinksPage = new TLinksPage(this, TabSheetLinks, *this);
  LinksPage->Name = L"LinksPage";
  OptionsPage = new TOptionsPage(this, PageControl, TabSheetOptions, *this);
  OptionsPage->Name = L"OptionsPage";
  AboutPage = new TAboutPage(this, TabSheetAbout, ProgramErrorLog().Path());
  AboutPage->Name = L"AboutPage";

  // The pages' start-up steps, in start-up order.
  // The Options page shows the options.
  OptionsPage->SetOptionsPageFromOptions();
  // The Links page's columns, view style and marks.
  LinksPage->SetUpLinksPage();
  // The Links list.
  LinksPage->FillLinksList();
  // The drop target on the list.
  LinksPage->CreateFileDrag();
  // Nothing is pending at start.
  OptionsPage->ButtonApply->SetEnabled(false);
  // The About page's icon.
  AboutPage->ImageAppIcon->SetIcon(ui::Application().Icon());

  // Resizable: the pages fill the window; the Links list grows with it, the
  // line above it and the help text widen, the view buttons and Apply keep
  // to the right (Apply and the sign-in box to the bottom).
  using ui::akBottom, ui::akLeft, ui::akRight, ui::akTop;
  TabSheetLinks->Anchor(LinksPage->ListView, akLeft | akTop | akRight | akBottom);
  TabSheetLinks->Anchor(LinksPage->StaticTextFolder, akLeft | akTop | akRight);
  TabSheetLinks->Anchor(LinksPage->StaticTextHowTo, akLeft | akTop | akRight);
  for (ui::TWinControl* button :
       {LinksPage->SpeedButtonProperties, LinksPage->SpeedButtonLargeIcons, LinksPage->SpeedButtonSmallIcons,
        LinksPage->SpeedButtonList, LinksPage->SpeedButtonDetails})
    TabSheetLinks->Anchor(button, akTop | akRight);
  TabSheetOptions->Anchor(OptionsPage->ButtonApply, akRight | akBottom);
  TabSheetOptions->Anchor(OptionsPage->LabelHotKeyNotInForce, akLeft | akBottom);
  TabSheetOptions->Anchor(OptionsPage->CheckBoxStartAtSignIn, akLeft | akBottom);
  // The pages' children are anchored at the pages' made size; the page
  // control then takes the whole client (a window the work area made
  // smaller than its made size has less), and keeps it.
  const RECT client = [this] {
    RECT r{};
    GetClientRect(Handle(), &r);
    return r;
  }();
  SetWindowPos(PageControl->Handle(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  Anchor(PageControl, akLeft | akTop | akRight | akBottom);
  // Texts made at the system's DPI take the room they need there.
  FitContents();
  SetSizeable(kPagesWidth, kPagesHeight);
  // The size the user left it at, within the work area.
  if (const SIZE remembered = LoadSettingsWindowSize(); remembered.cx > 0 && remembered.cy > 0) {
    SetClientSizeAt96(std::max<int>(remembered.cx, kPagesWidth), std::max<int>(remembered.cy, kPagesHeight));
    CentreOnWorkArea();
  }
  // The pages in the user's colour scheme.
  FollowPageColours();
}

void TMainForm::FollowPageColours() {
  if (PageControl) SetColourScheme(ui::CurrentColourScheme());
}

// At the end of a move or resize by the user (only then: a window the user
// never resized leaves the store as it was); a size that cannot be stored is
// reported to the log only.
void TMainForm::RememberWindowSize() {
  if (!PageControl || IsIconic(Handle()) || IsZoomed(Handle())) return;
  try {
    SaveSettingsWindowSize(ClientSizeAt96());
  } catch (const std::exception& e) {
    ui::Application().HandleException(e, false);
  }
}

// The first showing of the window builds the pages before it appears (the
// default handling of the showing follows).
void TMainForm::WMShowWindow(bool showing) {
  if (showing) {
    try {
      EnsurePages();
    } catch (const std::exception& e) {
      ui::Application().HandleException(e);
    }
  }
}

// Without pages yet, only the submenu shows the folder: the list is filled
// from the folder as it is when the pages are built. Both views update only
// what the watcher saw change; with nothing from it (another caller) they
// read the whole folder again.
void TMainForm::LinksFolderChanged() {
  TLinksChanges changes = Watcher ? Watcher->TakeChanges() : TLinksChanges{};
  if (changes.Empty()) changes.Full = true;
  if (LinksPage) LinksPage->UpdateLinksList(changes);
  TrayMenu->Links().Update(std::move(changes));
}

// Apply's calls into the tray menu: the measures follow the new face, and the
// root is built again from the stored options. Apply has written the boxes
// and the face into the record by the first call and the hot key by the
// second; the engine reads the record itself, so the menu follows it as
// applied even when storing it fails in between.
void TMainForm::MeasuringFontChanged() { TrayMenu->UpdateMeasures(); }

void TMainForm::OptionsApplied() {
  TrayMenu->BuildRootMenu();
  // The links are listed again when they sort another way now.
  if (!TrayMenu->LinksMenuInOrder()) LinksFolderChanged();
}

bool TMainForm::SetMenuHotKey(WORD hot_key, std::wstring& refusal) {
  if (hot_key == menu_hot_key_.HotKey()) return true;
  ui::TGlobalHotKey next;
  if (hot_key) {
    // Another id than the one in force: both are held for a moment, so the
    // old key never lapses when the new one is refused.
    DWORD error = 0;
    next = ui::TGlobalHotKey::Register(Handle(), menu_hot_key_.Id() == 1 ? 2 : 1, hot_key, &error);
    if (!next) {
      refusal = error == ERROR_HOTKEY_ALREADY_REGISTERED
                    ? ui::HotKeyName(hot_key) + L" is taken by another program."
                    : ui::HotKeyName(hot_key) + L" cannot be used: " + ui::SysErrorMessage(error);
      return false;
    }
  }
  menu_hot_key_ = std::move(next);
  return true;
}

void TMainForm::FormCloseQuery(ui::TComponent*, bool& can_close) {
  can_close = false;
  ui::Application().Minimize();
}

void TMainForm::TrayIconMouseUp(ui::TComponent* sender, TMouseButton button, TShiftState shift, int x, int y) {
  // A folder's menu on screen (a click, a key or the hot key reached the
  // program through its loop): it closes, then the tray menu comes.
  if (FolderMenus && FolderMenus->MenuOpen()) {
    EndMenu();
    FolderMenus->DeferUntilMenuClosed([=, this] { TrayIconMouseUp(sender, button, shift, x, y); });
    return;
  }
  // Measured for the monitor it opens on.
  TrayMenu->FollowMonitorAt(POINT{x, y});
  TrayMenu->TrackTrayMenu(x, y);
}

void TMainForm::SetTrayPicture(const ui::TIcon& icon) { TrayIcon->SetIcon(icon); }

void TMainForm::MenuItemObjectClick(ui::TMenuItem* sender) { TTrayMenu::RunObjectItem(Handle(), sender); }

void TMainForm::MenuItemALinkClick(ui::TMenuItem* sender) { TTrayMenu::OpenLinkItem(Handle(), sender); }

void TMainForm::MenuItemSettingsClick(ui::TMenuItem*) { ui::Application().Restore(); }

// Exit: a failed save is logged and shown, with where the log is, but never
// holds the exit.
void TMainForm::MenuItemExitClick(ui::TMenuItem*) { EndProgram(true); }

// The program first gives up its place as the session's instance: the icon's
// removal can hold this thread for a while (seconds, under Wine on a display
// without a window manager), and a start meanwhile would otherwise hand its
// action to this program, wait for it, and end with nothing running. Then it
// leaves the screen at once, and meanwhile saves: the options
// are written on a thread of their own while the shell takes the icon away
// and the windows go (each a wait on another process), and the save is
// waited for before anything is reported. Saving comes before the quit
// request: an error box would end at once with the quit already posted.
void TMainForm::EndProgram(bool show_failure) {
  GiveUpInstance();
  try {
    std::future<void> saved;
    try {
      // A copy of its own: the record may change on this thread meanwhile.
      saved = std::async(std::launch::async, [options = options_] { SaveOptions(options); });
    } catch (const std::system_error&) {
      // No thread to be had: the save runs below, after the screen is left.
    }
    LeaveScreen();
    if (saved.valid())
      saved.get();
    else
      SaveOptions(options_);
  } catch (const std::exception& e) {
    auto& app = ui::Application();
    app.HandleException(e, false);
    if (show_failure) {
      // The box is the program's only window on screen.
      if (app.Handle()) ShowWindow(app.Handle(), SW_HIDE);
      app.ShowError(OptionsNotSavedText(ui::ExceptionText(e), ProgramErrorLog().Path()));
    }
  }
  ui::Application().Terminate();
}

void TMainForm::GiveUpInstance() {
  ending_ = true;
  if (Instance) Instance->Leave();
}

// The icon's removal and the form's hiding each wait on another process (the
// shell's, the display's): they run side by side. The application window
// holds no more than the task bar button, which goes with the process; it is
// hidden first only when a box follows (EndProgram).
//
// Inside an open tray menu's loop (the end of the session), the form, the
// menu's owner, hides only once the shell has answered and the application
// window has gone: otherwise the hiding form hands the activation to the
// application window, and the menu's loop was seen to hold the program's
// end for good.
void TMainForm::LeaveScreen() {
  const bool menu_open = TrayMenu->TrayMenuOpen() || (FolderMenus && FolderMenus->MenuOpen());
  if (menu_open) EndMenu();
  std::future<void> icon_gone = TrayIcon->WithdrawIcon();
  if (menu_open) {
    if (icon_gone.valid()) icon_gone.wait();
    if (HWND app = ui::Application().Handle(); app && IsWindowVisible(app)) ShowWindow(app, SW_HIDE);
  }
  if (Visible()) Hide();
  if (icon_gone.valid()) icon_gone.wait();
}

void TMainForm::WMQueryEndSession(bool& can_end) { can_end = true; }

// The session ends (ending true): as Exit, with a failed save in the log
// only, no one being there to read a box; it ends also from inside an open
// tray menu, which closes. With ending false another program refused the end
// and the session goes on, and so does the program.
void TMainForm::WMEndSession(bool ending) {
  if (ending) EndProgram(false);
}

// A control's notification does not come here: the form reflects it.
void TMainForm::WMCommand(WORD id) {
  ui::TMenuItem* item = M->Items()->Find(id);
  if (!item && LinksPage && LinksPage->PopupMenuListView) item = LinksPage->PopupMenuListView->Items()->Find(id);
  if (item) item->Click();
}

// A control's item is left to the control.
bool TMainForm::WMDrawItem(DRAWITEMSTRUCT& dis) {
  if (dis.CtlType != ODT_MENU) return false;
  TrayMenu->DrawMenuItem(&dis);
  return true;
}

bool TMainForm::WMMeasureItem(MEASUREITEMSTRUCT& mis) {
  if (mis.CtlType != ODT_MENU) return false;
  TrayMenu->MeasureMenuItem(&mis);
  return true;
}

// The sender waits for the answer only: the action runs from the queue, where
// neither the tray menu's loop nor a message box holds the sender. An action
// other than the menu closes an open tray menu first, as choosing its item
// would.
//
// A program that is ending answers no hand-over: the later start then takes
// its place (app::InstanceLock::Leave).
void TMainForm::WMHandOver(ui::TMessage& m) {
  if (ending_) return;
  const auto action = static_cast<app::Action>(m.WParam);
  if (action != app::Action::Settings && action != app::Action::Menu && action != app::Action::Exit) return;
  if (m.LParam != app::kHandOverRun) {
    PostMessageW(Handle(), m.Msg, m.WParam, app::kHandOverRun);
    m.Result = app::kHandOverAnswer;
    return;
  }
  // A folder's menu on screen closes first; the action runs once it has.
  if (FolderMenus && FolderMenus->MenuOpen()) {
    EndMenu();
    FolderMenus->DeferUntilMenuClosed([this, m] { PostMessageW(Handle(), m.Msg, m.WParam, app::kHandOverRun); });
    return;
  }
  if (action == app::Action::Menu) {
    if (TrayMenu->TrayMenuOpen()) return;  // already there
    POINT at{};
    GetCursorPos(&at);
    TrayIconMouseUp(TrayIcon, ui::TMouseButton::Left, 0, at.x, at.y);
    return;
  }
  if (TrayMenu->TrayMenuOpen()) EndMenu();
  TrayMenu->DeferUntilMenuClosed([this, action] {
    if (action == app::Action::Exit) {
      MenuItemExitClick(MenuItemExit);
      return;
    }
    MenuItemSettingsClick(MenuItemSettings);
    SetForegroundWindow(Handle());  // also when the window was shown already
  });
}

// The sender waits for the answer only, as for the hand-over message.
void TMainForm::WMCopyData(ui::TMessage& m) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(m.LParam);
  if (ending_ || !data || data->dwData != app::kFolderMenuCopyTag || !data->lpData) return;
  const auto* text = static_cast<const wchar_t*>(data->lpData);
  const std::wstring folder(text, wcsnlen(text, data->cbData / sizeof(wchar_t)));
  // Only what the command line takes: a relative path would be taken from
  // this copy's current folder.
  if (!app::IsMenuFolderForm(folder)) return;
  ShowFolderMenu(folder);
  m.Result = app::kHandOverAnswer;
}

void TMainForm::ShowFolderMenu(const std::wstring& folder) {
  if (!FolderMenus)
    FolderMenus = std::make_unique<app::TFolderMenus>(*this, options_, *TrayMenu, [this] {
      MenuItemSettingsClick(MenuItemSettings);
      SetForegroundWindow(Handle());
    });
  FolderMenus->Request(folder);
}

// As a click on the icon, wherever the cursor is; a second press while the
// menu is open does nothing.
void TMainForm::WMHotKey(int) {
  if (TrayMenu->TrayMenuOpen()) return;
  POINT at{};
  GetCursorPos(&at);
  TrayIconMouseUp(TrayIcon, ui::TMouseButton::Left, 0, at.x, at.y);
}

void TMainForm::WMInitMenuPopup(HMENU menu) { TrayMenu->InitMenuPopup(menu); }

void TMainForm::WMRButtonDown() { TrayMenu->ShowSelectedItemContextMenu(); }
