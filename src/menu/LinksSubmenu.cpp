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
//
// The links folder watcher's changes (Update) wait for the menu to close in
// the same way, all of them together, and then touch only the items they
// name: each named link or subfolder is looked up in its folder
// (ReadLinkEntry) and its item made, made anew or removed, where the build
// would have put it by name. A subfolder made is read with its own
// subfolders. Anything the changes cannot say rebuilds the whole submenu.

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
  for (const TLinkFolder& sub : folder.Folders) parent->Add(MakeFolderItem(sub));
  for (const std::wstring& name : folder.Links) parent->Add(MakeLinkItem(folder.Path, name));
}

std::unique_ptr<TLinkFolderItem> TLinksSubmenu::MakeFolderItem(const TLinkFolder& sub) {
  auto item = std::make_unique<TLinkFolderItem>(sub.Name);
  item->FolderPath = sub.Path;
  item->Add(PlaceholderItem());
  if (sub.Error != ERROR_SUCCESS) {
    auto* failed = static_cast<TPlaceholderItem*>(item->Item(0));
    failed->SetState(TPlaceholderItem::State::NotAvailable);
    failed->Hint = ui::SysErrorMessage(sub.Error);
  } else {
    AddFolderEntries(item.get(), sub);
    ShowEmptyOrDropPlaceholder(item.get());
  }
  TLinkFolderItem* made = item.get();
  GiveIcon(made, [this, made] { SetFolderIcon(made); });
  return item;
}

std::unique_ptr<TTrayItem> TLinksSubmenu::MakeLinkItem(const std::wstring& folder, const std::wstring& name) {
  // Only "*.lnk" and "*.url" names are listed, so the last four characters
  // are the extension.
  auto item = std::make_unique<TLinkItem>(name.size() >= 4 ? name.substr(0, name.size() - 4) : std::wstring());
  item->LinkPath = folder + L"\\" + name;
  item->OnClick = [this](ui::TMenuItem* sender) { host_.MenuItemALinkClick(sender); };
  if (host_.IconsDeferred()) {
    // Read at the first opening, with its icon: a link to a folder then
    // becomes a folder shortcut in its place.
    TLinkItem* made = item.get();
    if (options_.ShowIcons) made->IconIndex = menutext::NoIcon;
    host_.DeferIcon(made, [this, made] { ResolveLink(made); });
    return item;
  }
  TLinkIcons::TMenuLink link = icons_->ReadForMenu(item->LinkPath, options_.ShowIcons);
  std::unique_ptr<TTrayItem> made =
      link.FolderList ? FolderShortcut(*item, std::move(link.FolderList)) : std::unique_ptr<TTrayItem>(std::move(item));
  if (options_.ShowIcons) SetClampedIcon(made.get(), link.Icon);
  return made;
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

void TLinksSubmenu::Build() { Update({true, {}}); }

void TLinksSubmenu::Update(TLinksChanges changes) {
  pending_.Append(std::move(changes));
  if (pending_.Entries.size() > kMaxPendingLinkChanges) pending_.Append({true, {}});
  // Already waiting for the tray menu to close, or running: it takes these
  // too.
  if (rebuild_pending_ || running_) return;
  rebuild_pending_ = true;
  host_.DeferUntilMenuClosed([this] { RunPending(); });
}

void TLinksSubmenu::RunPending() {
  rebuild_pending_ = false;
  running_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{running_};
  while (!pending_.Empty()) {
    TLinksChanges changes = std::move(pending_);
    pending_ = {};
    if (changes.Full || !icons_ || !InOrder() || !ApplyChanges(changes.Entries)) RebuildNow();
  }
}

namespace {

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The file name an item of the Links submenu was made from (a link's file,
// a subfolder's name); empty for any other item.
std::wstring EntryFileName(const ui::TMenuItem* item, bool& folder) {
  folder = false;
  const std::wstring* path = LinkPathOf(item);
  if (auto* sub = dynamic_cast<const TLinkFolderItem*>(item)) {
    folder = true;
    path = &sub->FolderPath;
  }
  if (!path) return {};
  return path->substr(path->find_last_of(L'\\') + 1);
}

}  // namespace

ui::TMenuItem* TLinksSubmenu::FolderMenu(ui::TMenuItem* start, const std::wstring& folder) {
  for (int i = 0; i < start->Count(); ++i) {
    auto* sub = dynamic_cast<TLinkFolderItem*>(start->Item(i));
    if (!sub) continue;
    if (SamePath(sub->FolderPath, folder)) return sub;
    if (IsInFolder(folder, sub->FolderPath))
      if (ui::TMenuItem* found = FolderMenu(sub, folder)) return found;
  }
  return nullptr;
}

bool TLinksSubmenu::ApplyChanges(const std::vector<TLinkChange>& changes) {
  const std::wstring links_dir = GetLinksDir();
  // Each name once (spelt exactly: a change of case only is settled under
  // the new name last), in the order first seen: its item follows the
  // folder as it is now, whatever happened to it on the way.
  std::vector<std::pair<std::wstring, std::wstring>> settled;
  for (const TLinkChange& change : changes) {
    if (std::any_of(settled.begin(), settled.end(), [&](const auto& done) {
          return SamePath(done.first, change.Folder) && done.second == change.Name;
        }))
      continue;
    settled.emplace_back(change.Folder, change.Name);
    ui::TMenuItem* parent = SamePath(change.Folder, links_dir) ? links_ : FolderMenu(links_, change.Folder);
    if (!parent) return false;
    // A folder that could not be listed is read anew by the rebuild.
    for (int i = 0; i < parent->Count(); ++i)
      if (auto* p = dynamic_cast<TPlaceholderItem*>(parent->Item(i));
          p && p->CurrentState() == TPlaceholderItem::State::NotAvailable)
        return false;
    SettleEntry(parent, links_dir, change.Folder, change.Name);
  }
  return true;
}

namespace {

// The entries of a Links submenu's folder are its items but a placeholder
// first: the subfolders, then the links, each group by name (CompareLinkNames).
// Where the first entry that does not sort before (folder, name) is; with
// by_order alone, names equal in the order do not sort before it either.
int EntryBound(ui::TMenuItem* parent, bool folder, const std::wstring& name, NameOrder order, bool by_order) {
  bool is_folder = false;
  int lo = parent->Count() > 0 && EntryFileName(parent->Item(0), is_folder).empty() ? 1 : 0, hi = parent->Count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const std::wstring file = EntryFileName(parent->Item(mid), is_folder);
    bool before = is_folder != folder
                      ? is_folder
                      : (by_order ? CompareNames(file, name, order) : CompareLinkNames(file, name, order)) < 0;
    if (before)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The index of the entry made from name (a link file or a subfolder,
// matched without case); -1 for none.
int FindEntry(ui::TMenuItem* parent, const std::wstring& name, NameOrder order) {
  for (bool folder : {true, false}) {
    bool is_folder = false;
    for (int i = EntryBound(parent, folder, name, order, true); i < parent->Count(); ++i) {
      const std::wstring file = EntryFileName(parent->Item(i), is_folder);
      if (is_folder != folder || CompareNames(file, name, order) != 0) break;
      if (SamePath(file, name)) return i;
    }
  }
  return -1;
}

}  // namespace

void TLinksSubmenu::SettleEntry(ui::TMenuItem* parent, const std::wstring& links_dir, const std::wstring& folder,
                                const std::wstring& name) {
  const TLinkEntry entry = ReadLinkEntry(links_dir, folder, name);
  if (int at = FindEntry(parent, name, order_); at >= 0) parent->Delete(at);
  if (entry.Kind != TLinkEntryKind::None) {
    std::unique_ptr<ui::TMenuItem> made;
    const bool folder_entry = entry.Kind == TLinkEntryKind::Folder;
    if (folder_entry) {
      TLinkFolder sub = ReadLinkTree(folder + L"\\" + entry.Name, order_);
      sub.Name = entry.Name;
      made = MakeFolderItem(sub);
    } else {
      made = MakeLinkItem(folder, entry.Name);
    }
    // Owner-drawn before it is shown, as the build makes its items; only
    // the new item's own tree is walked.
    auto holder = std::make_unique<TTrayItem>(std::wstring());
    ui::TMenuItem* item = holder->Add(std::move(made));
    host_.MakeOwnerDrawn(holder.get());
    // Its place: after every entry that sorts before it.
    parent->Insert(EntryBound(parent, folder_entry, entry.Name, order_, false), holder->Remove(item));
  }
  // An empty folder shows its "Empty..." entry, and only an empty one.
  bool is_folder = false;
  const bool placeholder_first = parent->Count() > 0 && EntryFileName(parent->Item(0), is_folder).empty();
  const bool has_entries = parent->Count() > (placeholder_first ? 1 : 0);
  if (has_entries && placeholder_first) parent->Delete(0);
  if (!has_entries && !placeholder_first) {
    auto placeholder = PlaceholderItem();
    // The submenu's own placeholder stays enabled, as RebuildNow makes it.
    if (parent == links_) placeholder->SetEnabled(true);
    auto holder = std::make_unique<TTrayItem>(std::wstring());
    ui::TMenuItem* item = holder->Add(std::move(placeholder));
    ShowEmptyOrDropPlaceholder(holder.get());
    host_.MakeOwnerDrawn(holder.get());
    parent->Insert(0, holder->Remove(item));
  }
}

void TLinksSubmenu::SetFolderIcon(TLinkFolderItem* item) {
  HIMAGELIST images = host_.SmallImages();
  item->SetIcons(Clamped(images, icons_->FolderIcon(item->FolderPath, false)),
                 Clamped(images, icons_->FolderIcon(item->FolderPath, true)));
}

bool TLinksSubmenu::InOrder() const { return order_ == ListingOrder(options_); }
