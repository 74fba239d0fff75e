#include "ui/Menu.h"

#include <algorithm>

#include "ui/Application.h"

namespace ui {
namespace {

// Command identifiers: slot i holds the living item with identifier i.
std::vector<TMenuItem*>& CommandTable() {
  // One slot for every WORD value, so lookups need no range check. Slot 0 stays null, as 0 means
  // no command.
  static std::vector<TMenuItem*> table(65536, nullptr);
  return table;
}
std::vector<WORD>& FreeCommands() {
  static std::vector<WORD> free_ids;
  return free_ids;
}
// The lowest identifier not yet handed out. After 65535 it wraps to 0, which AllocateCommand takes
// as used up.
WORD g_next_command = 1;
size_t g_live_items = 0;

struct ObserverEntry {
  int id;
  TMenuItem::DestroyObserver observer;
};
std::vector<ObserverEntry>& Observers() {
  static std::vector<ObserverEntry> list;
  return list;
}
int g_next_observer = 1;

WORD AllocateCommand(TMenuItem* item) {
  WORD id = 0;
  auto& free_ids = FreeCommands();
  if (!free_ids.empty()) {
    // The last identifier freed is reused first: after 7 and then 9 are freed, the next item gets
    // 9. A stored identifier can therefore name a different item later.
    id = free_ids.back();
    free_ids.pop_back();
  } else if (g_next_command != 0) {
    id = g_next_command++;
  }
  // With all 65535 identifiers in use the item gets 0 and cannot be chosen.
  if (id) CommandTable()[id] = item;
  return id;
}

}  // namespace

TMenuItem::TMenuItem() : command_(AllocateCommand(this)) {
  ++g_live_items;
  UpdateAccessibleName();
}

TMenuItem::TMenuItem(const std::wstring& caption) : TMenuItem() {
  caption_ = caption;
  UpdateAccessibleName();
}

TMenuItem::~TMenuItem() {
  // Observers run while the item still has its children, parent and command. They must not add or
  // remove observers, because the loop walks the live list.
  for (const auto& entry : Observers()) entry.observer(this);
  // Children first, last to first, each leaving our Windows menu.
  while (!children_.empty()) Delete(Count() - 1);
  if (parent_) {
    int index = parent_->IndexOf(this);
    if (index >= 0) {
      RemoveMenu(parent_->submenu_.get(), index, MF_BYPOSITION);
      // An item destroyed while its parent still lists it must be released, or erasing the entry
      // would delete it a second time. Remove clears parent_ beforehand, so its items skip this
      // block.
      parent_->children_[index].release();
      parent_->children_.erase(parent_->children_.begin() + index);
    }
  }
  if (command_) {
    CommandTable()[command_] = nullptr;
    FreeCommands().push_back(command_);
  }
  --g_live_items;
}

size_t TMenuItem::LiveItems() { return g_live_items; }

TMenuItem* TMenuItem::FindByCommand(WORD command) { return command ? CommandTable()[command] : nullptr; }

int TMenuItem::AddDestroyObserver(DestroyObserver observer) {
  int id = g_next_observer++;
  Observers().push_back({id, std::move(observer)});
  return id;
}
void TMenuItem::RemoveDestroyObserver(int id) {
  auto& list = Observers();
  list.erase(std::remove_if(list.begin(), list.end(), [id](const ObserverEntry& e) { return e.id == id; }), list.end());
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

int TMenuItem::IndexOf(const TMenuItem* child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == child) return static_cast<int>(i);
  return -1;
}

void TMenuItem::FillInfo(MENUITEMINFOW& mii) const {
  mii = MENUITEMINFOW{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_DATA;
  if (IsLine()) {
    // An owner-drawn separator is still a separator to the menu loop.
    mii.fType = MFT_SEPARATOR | (owner_draw_ ? MFT_OWNERDRAW : 0);
  } else if (owner_draw_) {
    mii.fType = MFT_OWNERDRAW;
  } else {
    mii.fType = MFT_STRING;
    mii.fMask |= MIIM_STRING;
    mii.dwTypeData = const_cast<wchar_t*>(caption_.c_str());
  }
  mii.fState = (enabled_ ? MFS_ENABLED : MFS_DISABLED) | (checked_ ? MFS_CHECKED : MFS_UNCHECKED);
  mii.wID = command_;
  mii.hSubMenu = submenu_.get();
  mii.dwItemData = owner_draw_ ? reinterpret_cast<ULONG_PTR>(&accessible_name_) : 0;
}

void TMenuItem::UpdateAccessibleName() {
  accessible_name_.dwMSAASignature = static_cast<DWORD>(MSAA_MENU_SIG);
  accessible_name_.cchWText = static_cast<DWORD>(caption_.size());
  // Points into caption_, so this must run after each caption change.
  accessible_name_.pszWText = caption_.data();
}

void TMenuItem::UpdateInParent() {
  if (!parent_ || !parent_->submenu_) return;
  int index = parent_->IndexOf(this);
  if (index < 0) return;
  MENUITEMINFOW mii;
  FillInfo(mii);
  SetMenuItemInfoW(parent_->submenu_.get(), index, TRUE, &mii);
}

void TMenuItem::EnsureSubmenu() {
  if (submenu_) return;
  submenu_.reset(CreatePopupMenu());
  // The parent's entry has to learn the new handle before it can open as a submenu.
  UpdateInParent();
}

void TMenuItem::KeepHandle() {
  // Stops Remove from destroying the menu when the last child goes, so the handle stays the same
  // while empty.
  keep_handle_ = true;
  EnsureSubmenu();
}

void TMenuItem::SetCaption(const std::wstring& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  UpdateAccessibleName();
  UpdateInParent();
}

void TMenuItem::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateInParent();
}

void TMenuItem::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  UpdateInParent();
}

void TMenuItem::SetOwnerDraw(bool owner_draw) {
  if (owner_draw == owner_draw_) return;
  owner_draw_ = owner_draw;
  UpdateInParent();
}

TMenuItem* TMenuItem::Insert(int index, std::unique_ptr<TMenuItem> child) {
  if (!child) return nullptr;
  if (child->parent_) child = child->parent_->Remove(child.get());
  // With three children, index 10 becomes 3 and appends, and -1 becomes 0.
  index = std::clamp(index, 0, Count());
  EnsureSubmenu();
  TMenuItem* raw = child.get();
  raw->parent_ = this;
  children_.insert(children_.begin() + index, std::move(child));
  MENUITEMINFOW mii;
  raw->FillInfo(mii);
  InsertMenuItemW(submenu_.get(), index, TRUE, &mii);
  return raw;
}

std::unique_ptr<TMenuItem> TMenuItem::Remove(TMenuItem* child) {
  int index = IndexOf(child);
  if (index < 0) return nullptr;
  RemoveMenu(submenu_.get(), index, MF_BYPOSITION);
  std::unique_ptr<TMenuItem> owned = std::move(children_[index]);
  children_.erase(children_.begin() + index);
  owned->parent_ = nullptr;
  // Without children the item drops its menu and turns back into a plain entry, unless KeepHandle
  // was called.
  if (children_.empty() && !keep_handle_) {
    submenu_.reset();
    UpdateInParent();
  }
  return owned;
}

void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  Remove(children_[index].get());  // the returned owner destroys the item here
}

void TMenuItem::Clear() {
  while (!children_.empty()) Delete(Count() - 1);
}

TMenuItem* TMenuItem::Find(WORD command) const {
  TMenuItem* item = FindByCommand(command);
  // The table spans all menus, so the parent chain decides whether the item belongs here. An item
  // is not its own descendant and does not find itself.
  return item && item->IsDescendantOf(this) ? item : nullptr;
}

bool TMenuItem::IsDescendantOf(const TMenuItem* ancestor) const {
  for (const TMenuItem* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(std::make_unique<TMenuItem>()) {
  items_->KeepHandle();
}

TPopupMenu::~TPopupMenu() = default;

UINT TPopupMenu::Popup(int x, int y, UINT flags, HWND owner) {
  // With TPM_RETURNCMD in flags the result is the chosen identifier, or 0 for none; otherwise it
  // only tells success.
  return static_cast<UINT>(TrackPopupMenu(Handle(), flags, x, y, 0, owner, nullptr));
}

UINT ShowPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner) {
  // The owner must be in the foreground, or the menu would stay open when the user clicks
  // elsewhere.
  SetForegroundWindow(owner);
  UINT result = static_cast<UINT>(TrackPopupMenuEx(menu, flags, x, y, owner, nullptr));
  // Posted rather than sent, so the result is returned without waiting for the handler.
  PostMessageW(Application().Handle(), kAfterPopupMessage, 0, 0);
  return result;
}

// Whether the menu loop takes TPM_WORKAREA: Wine's (as of 8) shows nothing
// and returns at once when the flag is given, and sets no error.
static bool MenuLoopTakesWorkArea() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return !wine;
}

UINT ShowPopupMenu(HMENU menu, UINT flags, const MenuPlacement& placement, HWND owner) {
  flags |= placement.flags;
  if (!MenuLoopTakesWorkArea()) flags &= ~static_cast<UINT>(TPM_WORKAREA);
  TPMPARAMS params{};
  params.cbSize = sizeof(params);
  if (placement.exclude) params.rcExclude = *placement.exclude;
  SetForegroundWindow(owner);
  UINT result = static_cast<UINT>(
      TrackPopupMenuEx(menu, flags, placement.at.x, placement.at.y, owner, placement.exclude ? &params : nullptr));
  PostMessageW(Application().Handle(), kAfterPopupMessage, 0, 0);
  return result;
}

}  // namespace ui
