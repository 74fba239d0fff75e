// The Links submenu: the links folder (links/LinksFolder.h) as menu items.
//
// The submenu under MenuItemLinks is a snapshot of the links folder: one
// plain item per shortcut file (hidden and system ones too), sorted by name
// without regard to case (numbers by value with Options.SortLikeExplorer), or a
// single "Empty..." item. A click opens the link
// as the shell would.
//
// Rebuilding while the tray menu is open would destroy items that the open
// menu (and SelectedMenuItem) still show. BuildLinksMenu therefore never
// rebuilds under an open tray menu: it hands the rebuild to
// DeferUntilMenuClosed, which runs it at once when no menu is open and
// otherwise right after the menu closes. Several requests made while the
// menu is open collapse into one rebuild. Callers (start-up, the links
// folder watcher) just call BuildLinksMenu.

#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "links/LinksFolder.h"
#include "menu/TrayMenu.h"
#include "options/LegacyOptionsBridge.h"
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

void TTrayMenu::RebuildLinksMenuNow() {
  links_rebuild_pending_ = false;
  ui::TMenuItem* links = items_.MenuItemLinks;
  links->Clear();
  // The submenu's placeholder stays enabled, as its "Empty..." entry does.
  auto placeholder = PlaceholderItem();
  placeholder->SetEnabled(true);
  links->Add(std::move(placeholder));

  std::wstring dir = GetLinksDir();
  links_order_ = ListingOrder(Options);
  const std::vector<std::wstring> names = ListLinkFiles(dir, links_order_);

  for (const std::wstring& name : names) {
    // Only "*.lnk" names are listed, so the last four characters are the
    // extension.
    auto item = std::make_unique<TLinkItem>(name.size() >= 4 ? name.substr(0, name.size() - 4) : std::wstring());
    item->LinkPath = dir + L"\\" + name;
    item->OnClick = [this](ui::TMenuItem* sender) { host_.MenuItemALinkClick(sender); };
    auto* added = static_cast<TLinkItem*>(links->Add(std::move(item)));
    if (Options.ShowIcons && IconsDeferred()) {
      added->IconIndex = menutext::NoIcon;
      deferred_icons_.push_back({added, nullptr, nullptr, false});
    } else if (Options.ShowIcons) {
      SetLinkIcon(added, added->LinkPath);
    }
  }

  ShowEmptyOrDropPlaceholder(links);
  MakeOwnerDrawn(tray_menu_.Items());
}

void TTrayMenu::BuildLinksMenu() {
  if (links_rebuild_pending_) return;  // already waiting for the tray menu to close
  links_rebuild_pending_ = true;
  DeferUntilMenuClosed([this] { RebuildLinksMenuNow(); });
}

void TTrayMenu::SetLinkIcon(TLinkItem* item, const std::wstring& path) {
  int index = SmallIconIndex(host_.SmallImages(), path);
  item->SetIcons(index, index);
}

bool TTrayMenu::LinksMenuInOrder() const { return links_order_ == ListingOrder(Options); }

void TTrayMenu::OpenLinkItem(ui::TMenuItem* sender) {
  auto* link = dynamic_cast<TLinkItem*>(sender);
  if (!link) return;
  if (IsDeviceName(link->Caption())) {
    ui::Application().HandleException(
        ui::Error(DeviceNameOpenRefusal(L"link", link->Caption()) + L" Rename it on the Links page."));
    return;
  }
  OpenPath(link->LinkPath);
}
