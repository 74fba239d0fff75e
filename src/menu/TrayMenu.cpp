// The engine's own work: tracking the tray menu, the message filter of its
// menu loop, the type-ahead answers, the work deferred until the menu closes,
// and the forwarding to its parts (menu/TrayMenu.h).
#include "menu/TrayMenu.h"

#include <algorithm>
#include <cwchar>
#include <exception>

#include "shell/DeviceNames.h"
#include "ui/Application.h"
#include "ui/Errors.h"
#include "ui/Screen.h"

namespace {

// The engine whose tray menu this thread is tracking: the message filter hook
// has no other way to find it.
thread_local TTrayMenu* tracking_engine = nullptr;

TFixedItem* AddFixed(ui::TPopupMenu& M, TFixedItem::Kind kind, const wchar_t* caption, const wchar_t* name) {
  auto item = std::make_unique<TFixedItem>(kind, caption);
  item->Name = name;
  return static_cast<TFixedItem*>(M.Items()->Add(std::move(item)));
}

bool IsPopupMenuWindow(HWND hwnd) {
  wchar_t name[16] = {};
  return hwnd && GetClassNameW(hwnd, name, 16) && wcscmp(name, L"#32768") == 0;
}

// Collects the visible popup menu windows of the thread, in the order the
// system lists them: the innermost open menu first.
BOOL CALLBACK CollectVisiblePopup(HWND hwnd, LPARAM lp) {
  if (IsPopupMenuWindow(hwnd) && IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

BOOL CALLBACK FindFirstVisiblePopup(HWND hwnd, LPARAM lp) {
  if (!IsPopupMenuWindow(hwnd) || !IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(lp) = hwnd;
  return FALSE;
}

// The menu a key of the menu loop is for: the innermost open menu (which the
// thread lists first), whichever popup window the key names (keys from the
// keyboard name the focus window).
HMENU MenuOfKey() {
  HWND popup = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindFirstVisiblePopup, reinterpret_cast<LPARAM>(&popup));
  return popup ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) : nullptr;
}

// Runs what the user chose in the tray menu as the window procedure would
// run a command: an error is shown, and what follows still runs.
void RunChoice(const std::function<void()>& choice) {
  try {
    choice();
  } catch (const std::exception& e) {
    ui::Application().HandleException(e);
  } catch (...) {
    ui::Application().HandleException(ui::Error(L"Unknown error"));
  }
}

}  // namespace

TTrayMenuItems CreateFixedItems(ui::TPopupMenu& M) {
  TTrayMenuItems items;
  using Kind = TFixedItem::Kind;
  items.Separator = AddFixed(M, Kind::Separator, L"-", L"Separator");
  items.MenuItemLinks = AddFixed(M, Kind::Links, L"Links", L"MenuItemLinks");
  items.MenuItemSettings = AddFixed(M, Kind::Settings, L"Settings", L"MenuItemSettings");
  items.MenuItemExit = AddFixed(M, Kind::Exit, L"Exit", L"MenuItemExit");
  return items;
}

TTrayMenuItems CreateFolderMenuItems(ui::TPopupMenu& M) {
  TTrayMenuItems items;
  using Kind = TFixedItem::Kind;
  items.Separator = AddFixed(M, Kind::Separator, L"-", L"Separator");
  auto open = std::make_unique<TShellObjectItem>(L"Open folder");
  open->Name = L"MenuItemOpenFolder";
  items.MenuItemOpenFolder = static_cast<TShellObjectItem*>(M.Items()->Add(std::move(open)));
  items.MenuItemSettings = AddFixed(M, Kind::Settings, L"Settings", L"MenuItemSettings");
  return items;
}

TTrayMenu::TTrayMenu(TTrayMenuHost& host, ui::TPopupMenu& M, const TTrayMenuItems& items, const TOptionsType& options)
    : host_(host),
      tray_menu_(M),
      painter_(host, options),
      root_(*this, M, items, options),
      filler_(*this, M, options),
      links_(*this, items.MenuItemLinks, options),
      item_menus_(*this, M) {
  if (items.MenuItemOpenFolder)
    items.MenuItemOpenFolder->OnClick = [this](ui::TMenuItem* sender) { host_.MenuItemObjectClick(sender); };
}

TTrayMenu::~TTrayMenu() = default;

void TTrayMenu::BuildRootMenu() {
  root_.BuildRootMenu();
  item_menus_.SetSelected(tray_menu_.Items());
}

void TTrayMenu::BuildFolderMenu(const SharedPidl& folder) {
  root_.BuildFolderRoot(folder);
  item_menus_.SetSelected(tray_menu_.Items());
}

// The top level of a folder's menu is on screen at once: its read is waited
// for (up to kTopLevelWaitMs) rather than shown as "Reading...", which only
// a submenu can replace once the read has ended.
void TTrayMenu::FillFolderItem(TFolderItem* item) {
  TFolderReads& reads = filler_.Reads();
  const DWORD wait = reads.WaitMs;
  reads.WaitMs = std::max(wait, std::min<DWORD>(kTopLevelWaitMs, reads.LimitMs));
  try {
    filler_.Fill(item);
  } catch (...) {
    reads.WaitMs = wait;
    throw;
  }
  reads.WaitMs = wait;
  // Not ended within the limit: the top level says so.
  if (filler_.Reading(item)) {
    reads.Forget(item->Command());
    if (auto* placeholder = dynamic_cast<TPlaceholderItem*>(item->Count() ? item->Item(0) : nullptr)) {
      placeholder->SetState(TPlaceholderItem::State::NotAvailable);
      placeholder->Hint = ui::SysErrorMessage(ERROR_TIMEOUT);
    }
  }
}

void TTrayMenu::InitMenuPopup(HMENU menu) {
  // A menu that is not the tray menu's (a shell context menu's own submenu,
  // a menu of a settings page) is left alone.
  ui::TMenuItem* item = FindMenuItemByHandle(tray_menu_.Items(), menu);
  if (!item) return;
  if (item != tray_menu_.Items()) {
    filler_.Fill(item);
    return;
  }
  // A new opening of the tray menu: the items get the icons the builds left.
  root_.EnsureIcons();
  filler_.MenuOpening();
}

void TTrayMenu::FollowMonitorAt(POINT at) { SetMonitorMeasures(ui::DpiAt(at), ui::WorkAreaAt(at)); }

void TTrayMenu::SetMonitorMeasures(int dpi, const RECT& work_area) {
  painter_.SetMonitorMeasures(dpi, work_area, tray_menu_.Items());
}

ui::TMenuItem* TTrayMenu::TrayMenuItem(UINT id) const {
  if (id > 0xFFFF) return nullptr;
  return tray_menu_.Items()->Find(static_cast<WORD>(id));
}

void TTrayMenu::MeasureMenuItem(MEASUREITEMSTRUCT* mis) {
  if (ui::TMenuItem* item = TrayMenuItem(mis->itemID)) painter_.Measure(item, mis);
}

void TTrayMenu::DrawMenuItem(DRAWITEMSTRUCT* dis) {
  ui::TMenuItem* item = TrayMenuItem(dis->itemID);
  if (item && painter_.Draw(item, dis)) item_menus_.SetSelected(item);
}

void TTrayMenu::DeferUntilMenuClosed(std::function<void()> work) {
  if (!tray_menu_open_) {
    work();
    return;
  }
  deferred_.push_back(std::move(work));
}

LRESULT CALLBACK TTrayMenu::MenuMessageFilter(int code, WPARAM wp, LPARAM lp) {
  // Keys of an open menu come here before the menu loop sees them.
  if (code == MSGF_MENU && lp && tracking_engine) {
    try {
      const MSG& msg = *reinterpret_cast<const MSG*>(lp);
      if (tracking_engine->HoldTyping(msg)) return 1;
      if (tracking_engine->item_menus_.MenuContextKey(msg) || tracking_engine->MenuSpaceKey(msg)) return 1;
      if (tracking_engine->item_menus_.MenuButtonUp(msg)) return 1;
    } catch (const std::exception& e) {
      ui::Application().HandleException(e);
      return 1;
    } catch (...) {
      ui::Application().HandleException(ui::Error(L"Unknown error"));
      return 1;
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

std::vector<typeahead::Entry> TTrayMenu::TypeAheadEntries(const ui::TMenuItem* owner) const {
  std::vector<typeahead::Entry> entries;
  for (int i = 0; i < owner->Count(); ++i) {
    const ui::TMenuItem* child = owner->Item(i);
    bool line = child->IsLine();
    const bool more = dynamic_cast<const TContinuationItem*>(child) != nullptr;
    entries.push_back({child->Caption(), !line && child->Enabled() && !child->Caption().empty(), line, more});
  }
  return entries;
}

bool TTrayMenu::MenuSpaceKey(const MSG& msg) {
  bool space = (msg.message == WM_KEYDOWN && msg.wParam == VK_SPACE) || (msg.message == WM_CHAR && msg.wParam == L' ');
  if (!space || item_menus_.ItemMenuOpen()) return false;
  HMENU menu = MenuOfKey();
  // With no prefix under way the space stays what the menu loop makes of it:
  // the highlighted item is chosen.
  if (!menu || !type_ahead_.UnderWay(menu, GetTickCount64())) return false;
  ui::TMenuItem* owner = FindMenuItemByHandle(tray_menu_.Items(), menu);
  if (!owner) return false;

  // The menu loop sends no WM_MENUCHAR for a space: the engine gets the one
  // it would have sent, and its answer is carried out as the loop would.
  int highlighted = typeahead::HighlightedPosition(menu);
  CarryOutMenuChar(menu, owner, highlighted, MenuChar(L' ', MF_POPUP, menu));
  return true;
}

void TTrayMenu::CarryOutMenuChar(HMENU menu, ui::TMenuItem* owner, int highlighted, LRESULT answer) {
  std::vector<typeahead::Entry> entries = TypeAheadEntries(owner);
  int index = LOWORD(answer);
  switch (HIWORD(answer)) {
    case MNC_EXECUTE:
      if (index >= owner->Count()) break;
      // As a user would: onto the item, then into its submenu or choose it.
      typeahead::PostHighlightMove(menu, entries, highlighted, index);
      if (HWND popup = typeahead::PopupWindowOf(menu))
        PostMessageW(popup, WM_KEYDOWN, owner->Item(index)->Count() > 0 ? VK_RIGHT : VK_RETURN, 1);
      AwaitPostedKeys();
      break;
    case MNC_SELECT:
      typeahead::PostHighlightMove(menu, entries, highlighted, index);
      AwaitPostedKeys();
      break;
    case MNC_CLOSE: EndMenu(); break;
    default:
      // MNC_IGNORE also comes when the engine moved the highlight itself;
      // only a prefix that matches nothing gets the menu loop's beep.
      if (!held_typing_.Awaiting()) MessageBeep(0);
      break;
  }
}

bool TTrayMenu::InnermostReading() const {
  HMENU menu = MenuOfKey();
  const ui::TMenuItem* owner = menu ? FindMenuItemByHandle(tray_menu_.Items(), menu) : nullptr;
  return owner && filler_.Reading(owner);
}

bool TTrayMenu::HoldTyping(const MSG& msg) {
  if (msg.message == typeahead::THeldTyping::MarkerMessage()) {
    if (held_typing_.MarkerCame(msg.wParam)) TypeHeld();
    return true;
  }
  if (item_menus_.ItemMenuOpen()) return false;
  const bool typed = msg.message == WM_CHAR || (msg.message == WM_KEYDOWN && msg.wParam == VK_SPACE);
  if (!typed) {
    // Something else has come meanwhile (a read's end, the keys that show
    // it, the user's own keys): the held characters are looked at again
    // once it has been handled.
    if (!held_typing_.Empty() && !held_typing_.Awaiting()) AwaitPostedKeys();
    return false;
  }
  if (held_typing_.Empty() && !held_typing_.Awaiting() && !InnermostReading()) return false;
  // When it was typed: a held character keeps its place in a prefix, and a
  // pause before it still starts a new one.
  ULONGLONG at = GetTickCount64();
  const DWORD age = GetTickCount() - msg.time;
  if (age < at && age < 60000) at -= age;
  if (held_typing_.Empty()) held_into_ = MenuOfKey();
  held_typing_.Hold(msg.message == WM_KEYDOWN ? L' ' : static_cast<wchar_t>(msg.wParam), at);
  if (!held_typing_.Awaiting()) AwaitPostedKeys();
  return true;
}

void TTrayMenu::TypeHeld() {
  while (!held_typing_.Empty() && !held_typing_.Awaiting()) {
    HMENU menu = MenuOfKey();
    ui::TMenuItem* owner = menu ? FindMenuItemByHandle(tray_menu_.Items(), menu) : nullptr;
    // Only into the menu they were typed into or one opened from it: a user
    // who has gone back out of it meanwhile did not type them there.
    const ui::TMenuItem* into = held_into_ ? FindMenuItemByHandle(tray_menu_.Items(), held_into_) : nullptr;
    const ui::TMenuItem* up = owner;
    while (up && up != into) up = up->Parent();
    if (!owner || !up) {
      held_typing_.Clear();
      return;
    }
    // "Reading...": the read's end shows the entries (ShowEndedRead's keys).
    if (filler_.Reading(owner)) return;
    const typeahead::THeldTyping::Typed typed = held_typing_.Next();
    const int highlighted = typeahead::HighlightedPosition(menu);
    // A space outside a prefix chooses the highlighted item, as Enter does.
    if (typed.ch == L' ' && !type_ahead_.UnderWay(menu, typed.at)) {
      if (HWND popup = typeahead::PopupWindowOf(menu)) PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 1);
      AwaitPostedKeys();
      continue;
    }
    CarryOutMenuChar(menu, owner, highlighted, MenuCharAt(typed.ch, MF_POPUP, menu, typed.at));
  }
}

void TTrayMenu::TrackTrayMenu(int x, int y) {
  tray_menu_open_ = true;
  // Before the menu loop (and with the menu counted as open, so that a
  // rebuild asked for meanwhile waits for it to close): the shell's first
  // icon requests may handle messages sent to this thread.
  EnsureIcons();
  type_ahead_.Reset();
  held_typing_.Clear();
  TTrayMenu* outer = tracking_engine;
  tracking_engine = this;
  menu_filter_.reset(SetWindowsHookExW(WH_MSGFILTER, &TTrayMenu::MenuMessageFilter, nullptr, GetCurrentThreadId()));
  // The choice comes back here, not as a posted WM_COMMAND: the deferred work
  // below may rebuild the Links submenu, which hands the chosen item's
  // identifier to another item before such a message would be read.
  // Inside the work area of the monitor at the point; from the taskbar,
  // against it.
  UINT chosen =
      tray_menu_.Show(ui::PlaceMenuOnScreen(POINT{x, y}), TPM_LEFTBUTTON | TPM_RETURNCMD, host_.OwnerWindow());
  menu_filter_.reset();
  held_typing_.Clear();
  TContextCommand command = item_menus_.TrackingEnded();
  tracking_engine = outer;
  tray_menu_open_ = false;
  filler_.MenuClosed();
  RemoveLeftoverMenuWindows();
  // Now that no menu is on screen, a window the choice opens comes to the
  // front and takes the user's first click. A chosen item runs first: the
  // deferred work may rebuild the Links submenu, which hands the item's
  // identifier to another item. A command of an item's context menu holds
  // its own object and runs last, as its dialog may hold its own loop for
  // as long as it is open.
  if (ui::TMenuItem* item = chosen ? tray_menu_.Items()->Find(static_cast<WORD>(chosen)) : nullptr)
    RunChoice([item] { item->Click(); });
  // Work that would have changed the open menu under the user runs now.
  auto work = std::move(deferred_);
  deferred_.clear();
  for (auto& w : work) w();
  if (command) RunChoice([&command] { command.Run(); });
}

LRESULT TTrayMenu::MenuChar(wchar_t ch, UINT flags, HMENU menu) {
  return MenuCharAt(ch, flags, menu, GetTickCount64());
}

LRESULT TTrayMenu::MenuCharAt(wchar_t ch, UINT flags, HMENU menu, ULONGLONG at) {
  ui::TMenuItem* owner = menu ? FindMenuItemByHandle(tray_menu_.Items(), menu) : nullptr;
  if (!owner)
    return DefWindowProcW(host_.OwnerWindow(), WM_MENUCHAR, MAKEWPARAM(ch, flags), reinterpret_cast<LPARAM>(menu));
  // The model's children sit at their own positions in the menu.
  std::vector<typeahead::Entry> entries = TypeAheadEntries(owner);
  int highlighted = typeahead::HighlightedPosition(menu);
  const std::wstring& prefix = type_ahead_.Type(menu, ch, at);
  const std::wstring wanted = typeahead::Wanted(prefix);
  // What no entry starts with is looked for at the start of a word, then
  // anywhere; in a portion of a big folder, the rest of the folder counts too.
  typeahead::Target target;
  TFolderFiller::TOffScreenMatch off_screen;
  using typeahead::MatchKind;
  for (MatchKind kind : {MatchKind::Prefix, MatchKind::WordStart, MatchKind::Anywhere}) {
    target = typeahead::FindTarget(entries, highlighted, prefix, kind);
    off_screen = filler_.FindOffScreen(owner, wanted, kind);
    if (target.matches + off_screen.matches > 0) break;
  }
  const int matches = target.matches + off_screen.matches;
  if (target.index >= 0) {
    if (matches == 1) {
      type_ahead_.Reset();
      return MAKELRESULT(target.index, MNC_EXECUTE);
    }
    if (typeahead::MenuLoopHonoursSelect()) return MAKELRESULT(target.index, MNC_SELECT);
    typeahead::PostHighlightMove(menu, entries, highlighted, target.index);
    AwaitPostedKeys();
    return MAKELRESULT(0, MNC_IGNORE);
  }
  // For MNC_IGNORE the menu loop itself beeps; nothing else happens when
  // nothing matches.
  if (off_screen.matches == 0) return MAKELRESULT(0, MNC_IGNORE);
  if (TContinuationItem* more = filler_.JumpTo(owner, menu, entries, highlighted, off_screen, matches == 1)) {
    AwaitPostedKeys();
    type_ahead_.Follow(more->Handle());
    if (matches == 1) type_ahead_.Reset();
  }
  return MAKELRESULT(0, MNC_IGNORE);
}

void TTrayMenu::RemoveLeftoverMenuWindows() {
  std::vector<HWND> leftovers;
  EnumThreadWindows(GetCurrentThreadId(), &CollectVisiblePopup, reinterpret_cast<LPARAM>(&leftovers));
  for (HWND popup : leftovers) {
    auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    // Only windows of our own menus; the system has none left on screen once
    // tracking has returned, but a nested menu can leave a submenu's behind.
    if (FindMenuItemByHandle(tray_menu_.Items(), menu)) DestroyWindow(popup);
  }
}

void TTrayMenu::RunObjectItem(HWND owner, ui::TMenuItem* sender) {
  auto* item = dynamic_cast<TShellObjectItem*>(sender);
  if (!item) return;
  // A file item holds the folder that lists it: the default command is that
  // folder's for the item's relative list.
  const bool folder_item = dynamic_cast<TFolderItem*>(item) != nullptr;
  if (item->ShellFolder && item->RelativeIdList && !folder_item) {
    InvokeDefaultVerb(owner, item->ShellFolder.Get(), item->RelativeIdList.get());
    return;
  }
  // Any other item acts on its own object, by its absolute list: a folder
  // item's ShellFolder is the folder itself, not the one its relative list
  // belongs to, and a top-level item has no relative list. The folder that
  // lists the object is the working folder.
  if (const ITEMIDLIST* absolute = item->ItemIdList.get()) {
    std::wstring working_dir;
    if (UniquePidl parent{ILClone(absolute)}; parent && ILRemoveLastID(parent.get())) {
      wchar_t path[MAX_PATH] = {};
      if (SHGetPathFromIDListW(parent.get(), path)) working_dir = path;
    }
    InvokeDefaultAction(owner, absolute, working_dir);
    return;
  }
  if (!item->RelativeIdList) EnsureItemFolder(item);
  InvokeDefaultVerb(owner, item->ShellFolder.Get(), item->RelativeIdList.get());
}

void TTrayMenu::OpenLinkItem(HWND owner, ui::TMenuItem* sender) {
  const std::wstring* link_path = LinkPathOf(sender);
  if (!link_path) return;
  if (IsDeviceName(*link_path)) {
    ui::Application().HandleException(
        ui::Error(DeviceNameOpenRefusal(L"link", sender->Caption()) + L" Rename it on the Links page."));
    return;
  }
  OpenPath(owner, *link_path);
}
