// The Links submenu: the links folder (links/LinksFolder.h) as menu items.
//
// The submenu under MenuItemLinks is a snapshot of the links folder and its
// subfolders (ReadLinkTree): one submenu per subfolder, to any depth, then
// one plain item per shortcut file (hidden and system ones too), each group
// sorted by name without regard to case (numbers by value with
// SortLikeExplorer), or a single "Empty..." item. A subfolder that cannot be
// listed holds a disabled "Not available" entry whose hint is the system's
// reason. A click opens the link as the shell would.
//
// Internet shortcuts ("*.url") are listed with the links, sorted among them,
// captioned without their extension, and opened by the shell like them.
//
// Each shortcut is read once (TLinkIcons::ReadForMenu), for its icon and to
// know whether its target is a folder (any shell folder). A shortcut to a
// folder is a folder shortcut (TFolderShortcutItem): a folder item of its
// target, filled by the folder filler when it opens, whose click opens the
// link. With icons on first need the read waits for the first opening too:
// the link item made by the build then gives way to the folder shortcut.
// A link shows its target's icon: a link to a folder the folder icon; a
// subfolder the folder icon, its open icon when highlighted.
//
// Rebuilding while the tray menu is open would destroy items that the open
// menu still shows. Build therefore never rebuilds under an open tray menu:
// it hands the rebuild to the host's DeferUntilMenuClosed, which runs it at
// once when no menu is open and otherwise right after the menu closes.
// Several requests made while the menu is open collapse into one rebuild.
// Callers (start-up, the links folder watcher) just call Build.

#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "links/LinkIcons.h"
#include "links/LinksFolder.h"
#include "menu/LinksSubmenu.h"
#include "shell/DeviceNames.h"
#include "shell/MathRoutines.h"
#include "shell/ShellRoutines.h"
#include "ui/Application.h"
#include "ui/CommonControls.h"
#include "ui/Errors.h"
#include "ui/Strings.h"

namespace {

// An index of the system image list, as one the image list holds.
int Clamped(HIMAGELIST images, int index) { return Min(ui::ImageListGetImageCount(images) - 1, Max(0, index)); }

}  // namespace

TLinksSubmenu::TLinksSubmenu(TLinksSubmenuHost& host, TFixedItem* links, const TOptionsType& options)
    : host_(host), links_(links), options_(options) {}

TLinksSubmenu::~TLinksSubmenu() = default;

void TLinksSubmenu::RebuildNow() {
  rebuild_pending_ = false;
  ui::TMenuItem* links = links_;
  links->Clear();
  // The icons of the last build are asked afresh.
  icons_ = std::make_unique<TLinkIcons>();
  // The submenu's placeholder stays enabled, as its "Empty..." entry does.
  auto placeholder = PlaceholderItem();
  placeholder->SetEnabled(true);
  links->Add(std::move(placeholder));

  order_ = ListingOrder(options_);
  AddFolderEntries(links, ReadLinkTree(GetLinksDir(), order_));

  ShowEmptyOrDropPlaceholder(links);
  // The whole tray menu, as "Links" itself is one of its items.
  host_.MakeOwnerDrawn(links->Parent() ? links->Parent() : links);
}

void TLinksSubmenu::AddFolderEntries(ui::TMenuItem* parent, const TLinkFolder& folder) {
  // Subfolders first, then links, as a folder's submenu shows them.
  for (const TLinkFolder& sub : folder.Folders) {
    auto item = std::make_unique<TLinkFolderItem>(sub.Name);
    item->FolderPath = sub.Path;
    auto* added = static_cast<TLinkFolderItem*>(parent->Add(std::move(item)));
    added->Add(PlaceholderItem());
    if (sub.Error != ERROR_SUCCESS) {
      auto* failed = static_cast<TPlaceholderItem*>(added->Item(0));
      failed->SetState(TPlaceholderItem::State::NotAvailable);
      failed->Hint = ui::SysErrorMessage(sub.Error);
    } else {
      AddFolderEntries(added, sub);
      ShowEmptyOrDropPlaceholder(added);
    }
    GiveIcon(added, [this, added] { SetFolderIcon(added); });
  }
  for (const std::wstring& name : folder.Links) {
    // Only "*.lnk" and "*.url" names are listed, so the last four characters
    // are the extension.
    auto item = std::make_unique<TLinkItem>(name.size() >= 4 ? name.substr(0, name.size() - 4) : std::wstring());
    item->LinkPath = folder.Path + L"\\" + name;
    item->OnClick = [this](ui::TMenuItem* sender) { host_.MenuItemALinkClick(sender); };
    if (host_.IconsDeferred()) {
      // Read at the first opening, with its icon: a link to a folder then
      // becomes a folder shortcut in its place.
      auto* added = static_cast<TLinkItem*>(parent->Add(std::move(item)));
      if (options_.ShowIcons) added->IconIndex = menutext::NoIcon;
      host_.DeferIcon(added, [this, added] { ResolveLink(added); });
      continue;
    }
    TLinkIcons::TMenuLink link = icons_->ReadForMenu(item->LinkPath, options_.ShowIcons);
    std::unique_ptr<TTrayItem> made = link.FolderList ? FolderShortcut(*item, std::move(link.FolderList))
                                                      : std::unique_ptr<TTrayItem>(std::move(item));
    if (options_.ShowIcons) SetClampedIcon(made.get(), link.Icon);
    parent->Add(std::move(made));
  }
}

std::unique_ptr<TTrayItem> TLinksSubmenu::FolderShortcut(const TLinkItem& link, SharedPidl target) {
  auto item = std::make_unique<TFolderShortcutItem>(link.Caption());
  item->LinkPath = link.LinkPath;
  item->ItemIdList = std::move(target);
  item->OnClick = link.OnClick;
  // Filled when it opens, as any folder item of the top level is.
  item->Add(PlaceholderItem());
  return item;
}

void TLinksSubmenu::ResolveLink(TLinkItem* item) {
  TLinkIcons::TMenuLink link = icons_->ReadForMenu(item->LinkPath, options_.ShowIcons);
  if (!link.FolderList) {
    if (options_.ShowIcons) SetClampedIcon(item, link.Icon);
    return;
  }
  ui::TMenuItem* parent = item->Parent();
  if (!parent) return;
  std::unique_ptr<TTrayItem> shortcut = FolderShortcut(*item, std::move(link.FolderList));
  if (options_.ShowIcons) SetClampedIcon(shortcut.get(), link.Icon);
  const int at = item->MenuIndex();
  parent->Insert(at, std::move(shortcut));
  parent->Delete(at + 1);  // the link item, which takes its own waiting entries with it
  host_.MakeOwnerDrawn(parent);
}

void TLinksSubmenu::SetClampedIcon(TTrayItem* item, int icon) {
  int index = Clamped(host_.SmallImages(), icon);
  item->SetIcons(index, index);
}

void TLinksSubmenu::GiveIcon(TTrayItem* item, std::function<void()> give) {
  if (!options_.ShowIcons) return;
  if (host_.IconsDeferred()) {
    item->IconIndex = menutext::NoIcon;
    host_.DeferIcon(item, std::move(give));
  } else {
    give();
  }
}

void TLinksSubmenu::Build() {
  if (rebuild_pending_) return;  // already waiting for the tray menu to close
  rebuild_pending_ = true;
  host_.DeferUntilMenuClosed([this] { RebuildNow(); });
}

void TLinksSubmenu::SetFolderIcon(TLinkFolderItem* item) {
  HIMAGELIST images = host_.SmallImages();
  item->SetIcons(Clamped(images, icons_->FolderIcon(item->FolderPath, false)),
                 Clamped(images, icons_->FolderIcon(item->FolderPath, true)));
}

bool TLinksSubmenu::InOrder() const { return order_ == ListingOrder(options_); }
