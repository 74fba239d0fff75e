// The Links submenu: the links folder (links/LinksFolder.h) as menu items.
//
// The submenu under MenuItemLinks is a snapshot of the links folder: one
// plain item per shortcut file (hidden and system ones too), sorted by name
// without regard to case (numbers by value with SortLikeExplorer), or a
// single "Empty..." item. A click opens the link
// as the shell would.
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

int SmallIconIndex(HIMAGELIST images, const std::wstring& path) {
  SHFILEINFOW sfi{};
  // The shell reads a link for its icon, which for a device name would open
  // the device: such a link shows the icon of its file type, from the name.
  UINT by_type = IsDeviceName(path) ? SHGFI_USEFILEATTRIBUTES : 0;
  SHGetFileInfoW(path.c_str(), FILE_ATTRIBUTE_NORMAL, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | by_type);
  int index = Max(0, sfi.iIcon);
  return Min(ui::ImageListGetImageCount(images) - 1, index);
}

}  // namespace

TLinksSubmenu::TLinksSubmenu(TLinksSubmenuHost& host, TFixedItem* links, const TOptionsType& options)
    : host_(host), links_(links), options_(options) {}

void TLinksSubmenu::RebuildNow() {
  rebuild_pending_ = false;
  ui::TMenuItem* links = links_;
  links->Clear();
  // The submenu's placeholder stays enabled, as its "Empty..." entry does.
  auto placeholder = PlaceholderItem();
  placeholder->SetEnabled(true);
  links->Add(std::move(placeholder));

  std::wstring dir = GetLinksDir();
  order_ = ListingOrder(options_);
  const std::vector<std::wstring> names = ListLinkFiles(dir, order_);

  for (const std::wstring& name : names) {
    // Only "*.lnk" names are listed, so the last four characters are the
    // extension.
    auto item = std::make_unique<TLinkItem>(name.size() >= 4 ? name.substr(0, name.size() - 4) : std::wstring());
    item->LinkPath = dir + L"\\" + name;
    item->OnClick = [this](ui::TMenuItem* sender) { host_.MenuItemALinkClick(sender); };
    auto* added = static_cast<TLinkItem*>(links->Add(std::move(item)));
    if (options_.ShowIcons && host_.IconsDeferred()) {
      added->IconIndex = menutext::NoIcon;
      host_.DeferIcon(added, [this, added] { SetLinkIcon(added); });
    } else if (options_.ShowIcons) {
      SetLinkIcon(added);
    }
  }

  ShowEmptyOrDropPlaceholder(links);
  // The whole tray menu, as "Links" itself is one of its items.
  host_.MakeOwnerDrawn(links->Parent() ? links->Parent() : links);
}

void TLinksSubmenu::Build() {
  if (rebuild_pending_) return;  // already waiting for the tray menu to close
  rebuild_pending_ = true;
  host_.DeferUntilMenuClosed([this] { RebuildNow(); });
}

void TLinksSubmenu::SetLinkIcon(TLinkItem* item) {
  int index = SmallIconIndex(host_.SmallImages(), item->LinkPath);
  item->SetIcons(index, index);
}

bool TLinksSubmenu::InOrder() const { return order_ == ListingOrder(options_); }
