// The item classes of the tray menu (menu/MenuItems.h).
#include "menu/MenuItems.h"

TContinuationItem::TContinuationItem(TFolderItem* owner, ListingGroup group, size_t start)
    : TTrayItem(menutext::ThereIsMore), Owner(owner), Group(group), Start(start), NaturalGroup(group) {
  SetIcons(menutext::NoIcon, 0);
  Add(PlaceholderItem());
}

TFixedItem::TFixedItem(Kind kind, const std::wstring& caption) : TTrayItem(caption), ItemKind(kind) {
  // Index -1 keeps the painter from drawing an image list icon here; the default 0 would paint the
  // list's first one. The application icon is drawn separately, across the rows.
  if (ShowsApplicationIcon()) SetIcons(-1, 0);
}

TPlaceholderItem::TPlaceholderItem() { SetEnabled(false); }

void TPlaceholderItem::SetState(State state) {
  state_ = state;
  switch (state) {
    // Returns before the icon line below, so the icon index stays as it was: 0 in a new
    // placeholder.
    case State::Blank: SetCaption(L""); return;
    case State::Reading: SetCaption(menutext::Reading); break;
    case State::NotAvailable: SetCaption(menutext::NotAvailable); break;
    case State::Empty: SetCaption(menutext::Empty); break;
  }
  IconIndex = menutext::NoIcon;
}

std::unique_ptr<TPlaceholderItem> PlaceholderItem() { return std::make_unique<TPlaceholderItem>(); }

bool Unfilled(const ui::TMenuItem* item) {
  if (item->Count() != 1) return false;
  auto* placeholder = dynamic_cast<const TPlaceholderItem*>(item->Item(0));
  // A placeholder already showing "Reading..." or another text does not count as unfilled.
  return placeholder && placeholder->CurrentState() == TPlaceholderItem::State::Blank;
}

void ShowEmptyOrDropPlaceholder(ui::TMenuItem* item) {
  auto* placeholder = item->Count() == 1 ? dynamic_cast<TPlaceholderItem*>(item->Item(0)) : nullptr;
  // Call once per fill, with the entries added after the placeholder: 1 + 3 children become 3, but
  // a second call would delete a real entry.
  if (placeholder)
    placeholder->SetState(TPlaceholderItem::State::Empty);
  else
    item->Delete(0);
}

bool EnsureItemFolder(TShellObjectItem* item) {
  if (item->ShellFolder) return true;
  const ITEMIDLIST* list = item->ItemIdList.get();
  if (!list) return false;
  ui::ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.GetAddressOf())) || !desktop) return false;
  // An empty list is the desktop itself, which is used directly instead of being bound to.
  if (list->mkid.cb == 0) {
    item->ShellFolder = desktop;
    return true;
  }
  ui::ComPtr<IShellFolder> folder;
  // On failure ShellFolder stays null, so the next call tries again.
  if (desktop->BindToObject(list, nullptr, IID_PPV_ARGS(folder.GetAddressOf())) != S_OK || !folder) return false;
  item->ShellFolder = folder;
  return true;
}

ui::TMenuItem* FindMenuItemByHandle(ui::TMenuItem* start, HMENU handle) {
  // A null handle could otherwise match an item whose own handle is null.
  if (!handle) return nullptr;
  if (start->Handle() == handle) return start;
  for (int i = 0; i < start->Count(); ++i) {
    ui::TMenuItem* child = start->Item(i);
    if (child->Count() == 0) continue;
    if (ui::TMenuItem* found = FindMenuItemByHandle(child, handle)) return found;
  }
  return nullptr;
}

TFolderItem* FindOwnerFolderItem(ui::TMenuItem* item) {
  ui::TMenuItem* parent = item->Parent();
  // Owner leads straight to the folder item, however deeply continuations nest. A null parent
  // fails both casts and gives null.
  if (auto* more = dynamic_cast<TContinuationItem*>(parent)) return more->Owner;
  return dynamic_cast<TFolderItem*>(parent);
}

const std::wstring* LinkPathOf(const ui::TMenuItem* item) {
  // The pointer refers into the item, so it must not outlive it.
  if (auto* link = dynamic_cast<const TLinkItem*>(item)) return &link->LinkPath;
  if (auto* shortcut = dynamic_cast<const TFolderShortcutItem*>(item)) return &shortcut->LinkPath;
  return nullptr;
}
