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
#include "options/Options.h"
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
  auto placeholder = std::make_unique<ui::TMenuItem>(L"");
  placeholder->Name = L"dummy";
  links->Add(std::move(placeholder));

  std::wstring dir = GetLinksDir();
  std::vector<std::wstring> names;
  ListFiles(dir + L"\\", names, L"*.lnk", true, true, true, true);
  links_order_ = Options.SortLikeExplorer ? NameOrder::Logical : NameOrder::Locale;
  SortNames(names, links_order_);

  for (const std::wstring& name : names) {
    auto item = std::make_unique<ui::TMenuItem>(name);
    item->Name = L"FileItem";
    item->OnClick = [this](ui::TMenuItem* sender) { host_.MenuItemALinkClick(sender); };
    // ListFiles only lists "*.lnk" names, so the last four characters are the
    // extension and the caption finds the file again.
    item->SetCaption(name.size() >= 4 ? name.substr(0, name.size() - 4) : std::wstring());
    ui::TMenuItem* added = links->Add(std::move(item));
    if (Options.ShowIcons && IconsDeferred()) {
      added->Tag = menutext::NoIconTag;
      deferred_icons_.push_back({added, nullptr, nullptr, false, dir + L"\\" + name});
    } else if (Options.ShowIcons) {
      SetLinkIcon(added, dir + L"\\" + name);
    }
  }

  ShowEmptyOrDropPlaceholder(links);
  MakeOwnerDrawn(M_.Items());
}

void TTrayMenu::BuildLinksMenu() {
  if (links_rebuild_pending_) return;  // already waiting for the tray menu to close
  links_rebuild_pending_ = true;
  DeferUntilMenuClosed([this] { RebuildLinksMenuNow(); });
}

void TTrayMenu::SetLinkIcon(ui::TMenuItem* item, const std::wstring& path) {
  int index = SmallIconIndex(host_.SmallImages(), path);
  item->Tag = index;
  item->ShortCut = static_cast<WORD>(index);
}

bool TTrayMenu::LinksMenuInOrder() const {
  return links_order_ == (Options.SortLikeExplorer ? NameOrder::Logical : NameOrder::Locale);
}

void TTrayMenu::OpenLinkItem(ui::TMenuItem* sender) {
  if (IsDeviceName(sender->Caption())) {
    ui::Application().HandleException(
        ui::Error(DeviceNameOpenRefusal(L"link", sender->Caption()) + L" Rename it on the Links page."));
    return;
  }
  OpenPath(LinkFilePath(sender->Caption()));
}
