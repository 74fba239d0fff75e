// The engine's shared state: the item measures, the selected item, tracking
// and the work deferred until the menu closes, and the placeholder child.
// The destroy observer registered here keeps the plain pointers into the menu
// tree (SelectedMenuItem, FileListTable) from ever naming a destroyed item.
#include "menu/TrayMenu.h"

#include <exception>

#include "ui/Application.h"
#include "ui/Errors.h"

namespace {

// The engine whose tray menu this thread is tracking: the message filter hook
// has no other way to find it.
thread_local TTrayMenu* tracking_engine = nullptr;

std::unique_ptr<ui::TMenuItem> NewItem(const std::wstring& caption, const std::wstring& name, int tag) {
  auto item = std::make_unique<ui::TMenuItem>(caption);
  item->Name = name;
  item->Tag = tag;
  return item;
}

}  // namespace

TTrayMenuItems CreateFixedItems(ui::TPopupMenu& M) {
  TTrayMenuItems items;
  items.Separator = M.Items()->Add(NewItem(L"-", L"Separator", 0));
  items.MenuItemLinks = M.Items()->Add(NewItem(L"Links", L"MenuItemLinks", 0));
  items.MenuItemSettings = M.Items()->Add(NewItem(L"Settings", L"MenuItemSettings", -1));
  items.MenuItemExit = M.Items()->Add(NewItem(L"Exit", L"MenuItemExit", -1));
  return items;
}

TTrayMenu::TTrayMenu(TTrayMenuHost& host, ui::TPopupMenu& M, const TTrayMenuItems& items)
    : host_(host), M_(M), items_(items) {
  caption_font_.SetSize(8);
  icon_colours_.fill({CLR_INVALID, CLR_INVALID});
  scheme_ = ui::CurrentColourScheme();
  const ui::MenuColours colours = ui::MenuColoursFor(scheme_);
  icon_colours_[scheme_] = {colours.menu, colours.highlight};
  observer_id_ = ui::TMenuItem::AddDestroyObserver([this](ui::TMenuItem* dying) { ForgetDyingItem(dying); });
}

TTrayMenu::~TTrayMenu() { ui::TMenuItem::RemoveDestroyObserver(observer_id_); }

void TTrayMenu::ForgetDyingItem(ui::TMenuItem* dying) {
  if (dying == SelectedMenuItem) SelectedMenuItem = nullptr;
  // A command identifier names one living item, so the slot of the dying
  // item's identifier is its own kept walk.
  FileListTable[dying->Command()].reset();
}

int TTrayMenu::ComputeItemHeight() const { return host_.MeasuringCanvas().TextHeight(L"Wg") + 5; }

int TTrayMenu::ComputeMaxItems() const { return GetSystemMetrics(SM_CYSCREEN) / ItemHeight; }

void TTrayMenu::UpdateMeasures() {
  ItemHeight = ComputeItemHeight();
  MaxItems = ComputeMaxItems();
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
      if (tracking_engine->MenuContextKey(*reinterpret_cast<const MSG*>(lp))) return 1;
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

void TTrayMenu::TrackTrayMenu(int x, int y) {
  tray_menu_open_ = true;
  type_ahead_.Reset();
  TTrayMenu* outer = tracking_engine;
  tracking_engine = this;
  menu_filter_.reset(SetWindowsHookExW(WH_MSGFILTER, &TTrayMenu::MenuMessageFilter, nullptr, GetCurrentThreadId()));
  M_.Show(x, y, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, host_.OwnerWindow());
  menu_filter_.reset();
  tracking_engine = outer;
  tray_menu_open_ = false;
  RemoveLeftoverMenuWindows();
  // Work that would have changed the open menu under the user runs now.
  auto work = std::move(deferred_);
  deferred_.clear();
  for (auto& w : work) w();
}

LRESULT TTrayMenu::MenuChar(WPARAM wparam, LPARAM lparam) {
  auto menu = reinterpret_cast<HMENU>(lparam);
  ui::TMenuItem* owner = menu ? FindMenuItemByHandle(M_.Items(), menu) : nullptr;
  if (!owner || owner->Handle() != menu) return DefWindowProcW(host_.OwnerWindow(), WM_MENUCHAR, wparam, lparam);
  // The model's children sit at their own positions in the menu.
  std::vector<typeahead::Entry> entries;
  for (int i = 0; i < owner->Count(); ++i) {
    const ui::TMenuItem* child = owner->Item(i);
    bool line = child->IsLine();
    entries.push_back({child->Caption(), !line && child->Enabled() && !child->Caption().empty(), line});
  }
  int highlighted = typeahead::HighlightedPosition(menu);
  const std::wstring& prefix = type_ahead_.Type(menu, static_cast<wchar_t>(LOWORD(wparam)), GetTickCount64());
  typeahead::Target target = typeahead::FindTarget(entries, highlighted, prefix);
  // A portion of a big folder: the rest of the folder counts too.
  const TOffScreenMatch off_screen = FindOffScreen(owner, typeahead::Wanted(prefix));
  const int matches = target.matches + off_screen.matches;
  if (target.index >= 0) {
    if (matches == 1) {
      type_ahead_.Reset();
      return MAKELRESULT(target.index, MNC_EXECUTE);
    }
    if (typeahead::MenuLoopHonoursSelect()) return MAKELRESULT(target.index, MNC_SELECT);
    typeahead::PostHighlightMove(menu, entries, highlighted, target.index);
    return MAKELRESULT(0, MNC_IGNORE);
  }
  // For MNC_IGNORE the menu loop itself beeps; nothing else happens when
  // nothing matches.
  if (off_screen.matches == 0) return MAKELRESULT(0, MNC_IGNORE);
  if (JumpTo(owner, menu, entries, highlighted, off_screen, matches == 1) && matches == 1) type_ahead_.Reset();
  return MAKELRESULT(0, MNC_IGNORE);
}

std::unique_ptr<ui::TMenuItem> PlaceholderItem() {
  auto item = std::make_unique<ui::TMenuItem>();
  item->ShortCut = 0;
  item->SetChecked(false);
  item->SetEnabled(false);
  item->HelpContext = 0;
  item->Name = menutext::PlaceholderName;
  return item;
}

void ShowEmptyOrDropPlaceholder(ui::TMenuItem* item) {
  if (item->Count() == 1) {
    ui::TMenuItem* placeholder = item->Item(0);
    placeholder->SetCaption(menutext::Empty);
    placeholder->Tag = menutext::NoIconTag;
  } else {
    item->Delete(0);
  }
}
