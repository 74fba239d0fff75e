// Folder submenus, filled when they open.
//
// A folder item starts with a single empty, disabled placeholder child, which
// gives it a submenu. WM_INITMENUPOPUP for that submenu fills it: subfolders
// (at most MaxItems - 4, then a "There is more..." item for the folders),
// then files up to MaxItems - 1 entries in all (then a "There is more..." item
// for the files), each group sorted by parsing name without regard to
// case (or in the shell's logical order, SortLikeExplorer).
// Continuation items (TContinuationItem) carry a placeholder of their own and
// are filled the same way when they open, from their start in their group,
// out of the folder's walk that the owning folder item keeps (its Kept). A
// type-ahead jump points one at any entry (menu/TypeAhead.h).
//
// Cost. A fill walks its folder once (TFolderChildren: per child only the
// relative list, the folder bit and a sort key); names, the bind and the
// icons (FillShownShellObject) are asked only for the children that become
// menu items, when they become menu items. A continuation made by a folder's
// own fill finds its starting point by the captions of the entries already
// shown, so it asks for at most those names again; the continuations after it
// are made knowing theirs.
//
// Freshness (menu/FolderFiller.h): a filled folder item is checked when its
// submenu opens, by its stamp or by the opening it was filled in, and a stale
// one goes back to its placeholder and is filled as the first time.
#include "menu/FolderFiller.h"

#include <algorithm>
#include <cwchar>

#include "ui/Errors.h"

namespace {

using ClickAction = std::function<void(ui::TMenuItem*)>;

// The folder whose children a fill lists, with a reference of its own.
struct FolderSource {
  ui::ComPtr<IShellFolder> folder_ref;
  IShellFolder* folder = nullptr;
  const ITEMIDLIST* list = nullptr;
};

FolderSource SourceOf(ui::TMenuItem* item) {
  auto* special = dynamic_cast<TShellObjectItem*>(item);
  if (!special || !special->ShellFolder) return {};
  FolderSource source;
  source.folder_ref = special->ShellFolder;
  source.folder = source.folder_ref.Get();
  source.list = special->ItemIdList.get();
  return source;
}

std::unique_ptr<TContinuationItem> ContinuationItem(TFolderItem* owner, ListingGroup group, size_t start) {
  return std::make_unique<TContinuationItem>(owner, group, start);
}

template <class Item>
std::unique_ptr<Item> ObjectItem(const TShellSpaceObject& object, const ClickAction& on_click) {
  auto item = std::make_unique<Item>(object.InFolderName);
  item->ItemIdList = object.ItemIdList;
  item->RelativeIdList = object.RelativeIdList;
  item->OnClick = on_click;
  return item;
}

// The complete object of a child shown as an item.
ShellObjectPtr ShownObject(const FolderSource& source, const TFolderChildren& children, const TFolderChild& child,
                           TInFolderNames& names, bool show_icons) {
  ShellObjectPtr object = children.MakeObject(source.folder, child);
  FillShownShellObject(source.folder, source.list, *object, show_icons, &names);
  return object;
}

void AddFolderItem(ui::TMenuItem* parent, const TShellSpaceObject& object, bool show_icons,
                   const ClickAction& on_click) {
  auto item = ObjectItem<TFolderItem>(object, on_click);
  if (show_icons) item->SetIcons(object.IconIndex, object.OpenIconIndex);
  item->ShellFolder = object.ShellFolder;
  item->Add(PlaceholderItem());
  parent->Add(std::move(item));
}

// First fills show a file's normal icon when selected, continuations its
// open icon (the same for ordinary files).
void AddFileItem(ui::TMenuItem* parent, const FolderSource& source, const TShellSpaceObject& object, bool continuation,
                 bool show_icons, const ClickAction& on_click) {
  auto item = ObjectItem<TShellObjectItem>(object, on_click);
  if (show_icons) item->SetIcons(object.IconIndex, continuation ? object.OpenIconIndex : object.IconIndex);
  item->ShellFolder = source.folder_ref;
  parent->Add(std::move(item));
}

// One group of a walk, folders or files, in its sorted order.
struct Group {
  const TFolderChildren& children;
  bool folders;
  size_t size() const { return folders ? children.FolderCount() : children.FileCount(); }
  const TFolderChild& operator[](size_t i) const { return folders ? children.Folder(i) : children.File(i); }
};

// A filled item back to its lone placeholder, for a fill of its own when it
// next opens. The placeholder goes in first, so the item keeps its submenu.
void EmptyForAFill(ui::TMenuItem* item) {
  if (Unfilled(item)) return;
  item->Insert(0, PlaceholderItem());
  while (item->Count() > 1) item->Delete(item->Count() - 1);
}

// Back to the state of an item never opened: one placeholder child.
void ResetToPlaceholder(ui::TMenuItem* item) {
  while (item->Count() > 0) item->Delete(item->Count() - 1);
  item->Add(PlaceholderItem());
}

// The system's text for a failed read.
std::wstring ReadFailureText(HRESULT status) {
  const DWORD code = HRESULT_FACILITY(status) == FACILITY_WIN32 ? HRESULT_CODE(status) : static_cast<DWORD>(status);
  return ui::SysErrorMessage(code);
}

BOOL CALLBACK FindInnermostPopup(HWND hwnd, LPARAM lp) {
  wchar_t name[16] = {};
  if (!GetClassNameW(hwnd, name, 16) || wcscmp(name, L"#32768") != 0 || !IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(lp) = hwnd;
  return FALSE;
}

// The menu of the innermost popup window of this thread on screen (the
// thread lists it first), or null.
HMENU InnermostMenu() {
  HWND popup = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindInnermostPopup, reinterpret_cast<LPARAM>(&popup));
  return popup ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) : nullptr;
}

}  // namespace

// The end of every fill, for the folder item and the continuation alike.
void TFolderFiller::FinishFill(ui::TMenuItem* item) {
  ShowEmptyOrDropPlaceholder(item);
  host_.MakeOwnerDrawn(item);
  // A refill on screen: the highlight comes back once the submenu shows.
  if (highlight_key_ != 0 && item->Command() == highlight_key_) highlight_timer_.SetEnabled(true);
}

bool TFolderFiller::Stale(TFolderItem* item) const {
  // A folder that cannot tell is read again once per opening of the tray
  // menu (not at each reopening of its submenu within one).
  if (item->StampPath.empty() || !item->Stamp.Known) return item->FilledOpening != opening_;
  return !StampOf(item->StampPath).Same(item->Stamp);
}

void TFolderFiller::EmptyForRefill(TFolderItem* item) {
  item->RefreshAsked = false;
  item->Kept.reset();
  ResetToPlaceholder(item);
}

void TFolderFiller::StampAndWatch(TFolderItem* item, const ITEMIDLIST* list) {
  item->StampPath = StampablePath(list);
  item->FilledOpening = opening_;
  item->RefreshAsked = false;
  // Watched first: a change made after the stamp is reported.
  WatchOpened(item);
  item->Stamp = StampOf(item->StampPath);
}

void TFolderFiller::WatchOpened(ui::TMenuItem* item) {
  auto* more = dynamic_cast<TContinuationItem*>(item);
  TFolderItem* owner = more ? more->Owner : dynamic_cast<TFolderItem*>(item);
  if (!FollowChanges || !owner || owner->StampPath.empty()) return;
  watches_.Watch(owner->Command(), owner->StampPath);
}

void TFolderFiller::WatchTick() {
  if (!typeahead::PopupWindowOf(tray_menu_.Handle())) {
    watches_.Clear();
    return;
  }
  const HMENU innermost = InnermostMenu();
  for (UINT key : watches_.Keys()) {
    auto* item = dynamic_cast<TFolderItem*>(tray_menu_.Items()->Find(static_cast<WORD>(key)));
    // A submenu that has closed: its next opening compares its stamp.
    if (!item || !typeahead::PopupWindowOf(item->Handle())) {
      watches_.Drop(key);
      continue;
    }
    if (!watches_.Changed(key)) continue;
    // The change waits while the user is in a deeper submenu or an item's
    // context menu, and while the folder's own read goes on.
    if (reads_.Has(key) || host_.ItemContextMenuOpen() || innermost != item->Handle()) continue;
    watches_.ClearChange(key);
    RefreshOnScreen(item);
  }
}

// As ShowEndedRead does, the submenu is closed and opened again by keys
// posted to its parent's popup. Here it still holds its entries, so the keys
// follow the menu that takes them: the submenu when it has a highlighted
// entry (Left closes it, Right opens it again), else the parent (Right goes
// into the submenu, Left closes it, Right opens it again). Its opening finds
// RefreshAsked and fills it anew.
void TFolderFiller::RefreshOnScreen(TFolderItem* item) {
  item->RefreshAsked = true;
  ui::TMenuItem* parent_item = item->Parent();
  if (!parent_item) return;
  HMENU parent_menu = parent_item->Handle();
  HWND parent = typeahead::PopupWindowOf(parent_menu);
  const bool chosen = (GetMenuState(parent_menu, item->MenuIndex(), MF_BYPOSITION) & MF_HILITE) != 0;
  // Not reachable by keys now: the next opening fills it anew.
  if (!parent || !chosen) return;
  const int highlighted = typeahead::HighlightedPosition(item->Handle());
  highlight_key_ = item->Command();
  highlight_caption_ =
      highlighted >= 0 && highlighted < item->Count() ? item->Item(highlighted)->Caption() : std::wstring();
  if (highlighted >= 0) {
    for (UINT vk : {VK_LEFT, VK_RIGHT}) PostMessageW(parent, WM_KEYDOWN, vk, 0);
  } else {
    for (UINT vk : {VK_RIGHT, VK_LEFT, VK_RIGHT}) PostMessageW(parent, WM_KEYDOWN, vk, 0);
  }
  ++refreshes_;
}

void TFolderFiller::RestoreHighlight() {
  highlight_timer_.SetEnabled(false);
  const UINT key = highlight_key_;
  highlight_key_ = 0;
  auto* item = key ? dynamic_cast<TFolderItem*>(tray_menu_.Items()->Find(static_cast<WORD>(key))) : nullptr;
  if (!item || highlight_caption_.empty() || !typeahead::PopupWindowOf(item->Handle())) return;
  std::vector<typeahead::Entry> entries;
  int to = -1;
  for (int i = 0; i < item->Count(); ++i) {
    const ui::TMenuItem* child = item->Item(i);
    const bool line = child->IsLine();
    entries.push_back({child->Caption(), !line && child->Enabled() && !child->Caption().empty(), line});
    if (to < 0 && dynamic_cast<const TShellObjectItem*>(child) && child->Caption() == highlight_caption_) to = i;
  }
  // The entry has gone: the highlight stays where the opening put it.
  if (to < 0) return;
  typeahead::PostHighlightMove(item->Handle(), entries, typeahead::HighlightedPosition(item->Handle()), to);
}

void TFolderFiller::MenuClosed() {
  watches_.Clear();
  highlight_timer_.SetEnabled(false);
  highlight_key_ = 0;
}

TFolderFiller::TFolderFiller(TFolderFillerHost& host, ui::TPopupMenu& M, const TOptionsType& options)
    : host_(host), tray_menu_(M), options_(options), highlight_timer_(nullptr, 1) {
  // A watch goes with its folder item: a later item given the same
  // identifier never meets it.
  observer_id_ = ui::TMenuItem::AddDestroyObserver([this](ui::TMenuItem* dying) {
    if (watches_.Watching(dying->Command())) watches_.Drop(dying->Command());
  });
  watches_.OnTick = [this] { WatchTick(); };
  highlight_timer_.OnTimer = [this](ui::TTimer*) { RestoreHighlight(); };
}

TFolderFiller::~TFolderFiller() {
  ui::TMenuItem::RemoveDestroyObserver(observer_id_);
  watches_.OnTick = nullptr;
  watches_.Clear();
}

DWORD TFolderFiller::HiddenFlag() const { return options_.ShowHiddenFiles ? SHCONTF_INCLUDEHIDDEN : 0; }

void TFolderFiller::MenuOpening() {
  // Nothing but the top level is on screen yet.
  ++opening_;
  watches_.Clear();
  highlight_key_ = 0;
  RestoreRedirectedContinuations(tray_menu_.Items());
  // A read that ended while the user was elsewhere in the last opening is
  // of that opening: the next one reads the folder as it is now.
  for (UINT key : reads_.EndedKeys()) {
    reads_.Forget(key);
    if (ui::TMenuItem* reading = tray_menu_.Items()->Find(static_cast<WORD>(key))) {
      ResetToPlaceholder(reading);
      host_.MakeOwnerDrawn(reading);
    }
  }
}

// A folder item's folder is read on a worker (menu/FolderReader.h): the fill
// waits for the read only as long as Reads().WaitMs, then shows
// "Reading..." and fills when the submenu opens again after the read's end.
void TFolderFiller::Fill(ui::TMenuItem* item) {
  const UINT key = item->Command();
  auto* folder = dynamic_cast<TFolderItem*>(item);
  if (reads_.Has(key)) {
    // A read that outlasted an earlier opening: "Reading..." stays until it
    // has ended, and no second read starts.
    if (folder && reads_.Finished(key)) FillFromRead(folder);
    WatchOpened(item);
    return;
  }
  // A filled submenu that no longer shows its folder as it is: filled anew.
  if (folder && FollowChanges && !Unfilled(folder) && (folder->RefreshAsked || Stale(folder))) EmptyForRefill(folder);
  if (!Unfilled(item)) {
    WatchOpened(item);
    return;
  }
  if (auto* more = dynamic_cast<TContinuationItem*>(item)) {
    FillContinuation(more);
    WatchOpened(item);
    return;
  }
  if (folder) StampAndWatch(folder, folder->ItemIdList.get());
  FolderSource source = SourceOf(folder);
  // A top-level item binds its folder once the read has ended (FillFromWalk).
  const bool unbound = folder && !folder->ShellFolder && folder->ItemIdList;
  if (unbound) source.list = folder->ItemIdList.get();
  if (!source.folder && !unbound) {
    FinishFill(item);
    return;
  }
  if (!source.list) {
    // Without its own list a worker cannot bind the folder: walked here.
    auto kept = std::make_unique<TKeptListing>();
    kept->Children.Walk(source.folder, source.list, HiddenFlag(), options_.ShowFiles, ListingOrder(options_));
    FillFromWalk(folder, std::move(kept));
    return;
  }
  if (!reads_.OnFinished) reads_.OnFinished = [this](UINT ended) { FolderReadEnded(ended); };
  // The worker makes its own object of a folder bound here from its
  // description rather than binding it again.
  const TFolderBinding binding = TFolderBinding::Of(source.folder, source.list);
  TFolderReadRequest request;
  request.Absolute = source.list;
  request.Binding = &binding;
  request.ExtraFlags = HiddenFlag();
  request.WithFiles = options_.ShowFiles;
  request.Order = ListingOrder(options_);
  if (reads_.Start(key, request)) {
    FillFromRead(folder);
    return;
  }
  if (auto* reading = dynamic_cast<TPlaceholderItem*>(item->Item(0)))
    reading->SetState(TPlaceholderItem::State::Reading);
  host_.MakeOwnerDrawn(item);
}

void TFolderFiller::FillFromRead(TFolderItem* item) {
  auto kept = std::make_unique<TKeptListing>();
  TFolderReadResult result;
  const HRESULT status = reads_.Take(item->Command(), result);
  kept->Children = std::move(result.Children);
  // A top-level item gets its folder the way the worker made it, without
  // the desktop.ini lookup of a bind of its own.
  if (SUCCEEDED(status) && !item->ShellFolder && item->ItemIdList && result.Binding)
    result.Binding.Make(item->ItemIdList.get(), item->ShellFolder);
  ResetToPlaceholder(item);
  if (FAILED(status)) {
    auto* failed = static_cast<TPlaceholderItem*>(item->Item(0));
    failed->SetState(TPlaceholderItem::State::NotAvailable);
    failed->Hint = ReadFailureText(status);
    host_.MakeOwnerDrawn(item);
    return;
  }
  FillFromWalk(item, std::move(kept));
}

void TFolderFiller::FillFromWalk(TFolderItem* item, std::unique_ptr<TKeptListing> kept) {
  ClickAction on_click = [this](ui::TMenuItem* sender) { host_.MenuItemObjectClick(sender); };
  const bool show_icons = options_.ShowIcons;
  EnsureItemFolder(item);
  FolderSource source = SourceOf(item);
  if (source.folder) {
    const TFolderChildren& children = kept->Children;
    TInFolderNames names(source.folder, source.list);
    for (size_t i = 0; i < children.FolderCount(); ++i) {
      if (item->Count() == host_.MaxItems() - 3) {
        item->Add(ContinuationItem(item, ListingGroup::Folders, i));
        kept->FoldersLeft = true;
        break;
      }
      AddFolderItem(item, *ShownObject(source, children, children.Folder(i), names, show_icons), show_icons, on_click);
    }
    if (options_.ShowFiles) {
      for (size_t i = 0; i < children.FileCount(); ++i) {
        if (item->Count() >= host_.MaxItems() - 1) {
          item->Add(ContinuationItem(item, ListingGroup::Files, i));
          kept->FilesLeft = true;
          break;
        }
        AddFileItem(item, source, *ShownObject(source, children, children.File(i), names, show_icons), false,
                    show_icons, on_click);
      }
    }
    // Continuations need the order, which the walk has settled, and a
    // type-ahead jump the sort text, by which it finds a prefix.
    if (kept->FoldersLeft || kept->FilesLeft) item->Kept = std::move(kept);
  }
  FinishFill(item);
}

void TFolderFiller::FolderReadEnded(UINT key) {
  if (!reads_.OnRecheck) reads_.OnRecheck = [this](UINT waiting) { ShowEndedRead(waiting, false); };
  ShowEndedRead(key, true);
}

// An open popup keeps the size it was shown at: the submenu is closed and
// opened again, as the keyboard would, so that WM_INITMENUPOPUP fills it from
// the ended read. Which of the two menus the menu loop takes keys for cannot
// be seen from here (the highlight is no proof: the pointer moves it, and a
// submenu opened by the mouse has none), so the keys work from either: Right
// from the parent goes into the open submenu and from inside the submenu does
// nothing (its only entry has no submenu of its own), then Left closes it and
// Right opens it again. Posted keys come before the pointer's input, so a
// pointer resting over the popups only highlights what is under it once the
// submenu is back.
void TFolderFiller::ShowEndedRead(UINT key, bool may_retry) {
  ui::TMenuItem* item = tray_menu_.Items()->Find(static_cast<WORD>(key));
  if (!item || !item->Parent()) {
    reads_.Forget(key);
    return;
  }
  if (!typeahead::PopupWindowOf(tray_menu_.Handle())) {
    // Nobody is looking: the result goes, and the next opening reads anew.
    reads_.Forget(key);
    ResetToPlaceholder(item);
    host_.MakeOwnerDrawn(item);
    return;
  }
  HMENU parent_menu = item->Parent()->Handle();
  HWND parent = typeahead::PopupWindowOf(parent_menu);
  const bool chosen = (GetMenuState(parent_menu, item->MenuIndex(), MF_BYPOSITION) & MF_HILITE) != 0;
  // The user has gone on to another submenu (or closed this one): the result
  // waits for the next opening, which fills from it.
  if (!typeahead::PopupWindowOf(item->Handle()) || !parent || !chosen) return;
  for (UINT vk : {VK_RIGHT, VK_LEFT, VK_RIGHT}) PostMessageW(parent, WM_KEYDOWN, vk, 0);
  // The keys come before any timer: by its tick the second opening has taken
  // the result, or the keys were lost (another popup took them); once more.
  if (may_retry) reads_.RecheckAfter(key, 400);
}

void TFolderFiller::FillContinuation(TContinuationItem* item) {
  ClickAction on_click = [this](ui::TMenuItem* sender) { host_.MenuItemObjectClick(sender); };
  const bool show_icons = options_.ShowIcons;
  TFolderItem* owner = item->Owner;
  ui::TMenuItem* parent = item->Parent();
  int index = item->MenuIndex();
  FolderSource source = owner ? SourceOf(owner) : FolderSource{};
  const bool folders = item->Group == ListingGroup::Folders;
  TKeptListing* kept = owner ? owner->Kept.get() : nullptr;
  if (source.folder && parent && index > 0 && kept) {
    const Group group{kept->Children, folders};
    bool& left = folders ? kept->FoldersLeft : kept->FilesLeft;
    const size_t start = item->Start;
    TInFolderNames names(source.folder, source.list);
    for (size_t i = start; i < group.size(); ++i) {
      if (item->Count() >= host_.MaxItems() - 1) {
        item->Add(ContinuationItem(owner, item->Group, i));
        break;
      }
      ShellObjectPtr object = ShownObject(source, kept->Children, group[i], names, show_icons);
      if (folders)
        AddFolderItem(item, *object, show_icons, on_click);
      else
        AddFileItem(item, source, *object, true, show_icons, on_click);
      if (i + 1 == group.size()) left = false;  // the last of its group is shown
    }
    if (!kept->Jumped && !kept->FoldersLeft && !kept->FilesLeft) owner->Kept.reset();
  }
  FinishFill(item);
}

namespace {

// The positions, in its folder's shown order, of the entries a submenu shows:
// at most a run of folders and a run of files.
struct Portion {
  size_t begin[2] = {0, 0}, end[2] = {0, 0};  // [0]: folders, [1]: files
  bool Shows(size_t at, size_t folder_count) const {
    const int g = at < folder_count ? 0 : 1;
    const size_t i = g == 0 ? at : at - folder_count;
    return i >= begin[g] && i < end[g];
  }
};

Portion PortionOf(ui::TMenuItem* item) {
  Portion portion;
  size_t objects = 0, folder_items = 0;
  for (int i = 0; i < item->Count(); ++i) {
    const ui::TMenuItem* child = item->Item(i);
    if (!dynamic_cast<const TShellObjectItem*>(child)) continue;
    ++objects;
    // A folder's own fill shows its subfolders (folder items) first.
    if (dynamic_cast<const TFolderItem*>(child) && objects == folder_items + 1) ++folder_items;
  }
  if (auto* continuation = dynamic_cast<TContinuationItem*>(item)) {
    const int g = continuation->Group == ListingGroup::Folders ? 0 : 1;
    const size_t start = continuation->Start;
    portion.begin[g] = start;
    portion.end[g] = start + objects;
    return portion;
  }
  portion.end[0] = folder_items;
  portion.end[1] = objects - folder_items;
  return portion;
}

// The caption of the child at position at of the shown order, asked of the
// shell once.
std::wstring_view CaptionAt(TKeptListing& kept, IShellFolder* folder, size_t at) {
  auto found = kept.Captions.find(at);
  if (found == kept.Captions.end()) {
    ++kept.CaptionsAsked;
    found = kept.Captions.emplace(at, kept.Children.NameOf(folder, kept.Child(at))).first;
  }
  return found->second;
}

constexpr size_t kNoMatch = static_cast<size_t>(-1);

// How many candidates of one run a search confirms by their captions before
// it takes the run to hold no match further on.
constexpr size_t kCandidatesConfirmed = 8;

// The search of a type-ahead among the entries a portion does not show. The
// walk's sort text narrows each group to the runs that may hold a match
// (TFolderChildren::PrefixRuns, a few binary searches without the shell);
// within a run the candidates are confirmed in order by their captions, one
// name asked of the shell each, and the first whose caption starts with
// wanted is the match. So a jump asks the shell for a few captions, not for
// every entry before its match. The rule this keeps: an entry is found by the
// name it was sorted by (its parsing name), and taken by its caption; its
// caption starts as its parsing name does, hidden extension or not. An entry
// whose caption does not (a virtual folder's, whose walk keeps no sort text
// of the names shown) is looked for entry by entry, as is a list put
// together again from the items shown, whose captions are known.
struct OffScreenSearch {
  TKeptListing& kept;
  IShellFolder* folder;
  const Portion& portion;
  const std::wstring& wanted;
  bool by_runs[2] = {false, false};
  std::vector<TFolderChildren::TRun> runs[2];

  bool Shown(int g, size_t i) const { return i >= portion.begin[g] && i < portion.end[g]; }
  bool Matches(size_t at) { return typeahead::StartsWith(std::wstring(CaptionAt(kept, folder, at)), wanted); }

  // The first match in group g (0: the folders, 1: the files) at or after
  // its place i, or kNoMatch.
  size_t NextInGroup(int g, size_t i) {
    const size_t base = g == 0 ? 0 : kept.Children.FolderCount();
    const size_t size = g == 0 ? kept.Children.FolderCount() : kept.Children.FileCount();
    if (!by_runs[g]) {
      for (; i < size; ++i)
        if (!Shown(g, i) && Matches(base + i)) return base + i;
      return kNoMatch;
    }
    for (const TFolderChildren::TRun& run : runs[g]) {
      size_t confirmed = 0;
      for (size_t j = std::max(run.Begin, i); j < run.End && confirmed < kCandidatesConfirmed; ++j) {
        if (Shown(g, j)) {
          j = portion.end[g] - 1;
          continue;
        }
        ++confirmed;
        if (Matches(base + j)) return base + j;
      }
    }
    return kNoMatch;
  }
  // The first match at or after position at of the shown order, or kNoMatch.
  size_t Next(size_t at) {
    const size_t folders = kept.Children.FolderCount();
    if (at < folders) {
      if (const size_t found = NextInGroup(0, at); found != kNoMatch) return found;
      at = folders;
    }
    return NextInGroup(1, at - folders);
  }
};

// The identifier lists item's submenu shows, and those of the continuations
// of the same group after it, in the order shown: once every child of a
// folder has been shown (and its walk let go), the whole folder.
// Their captions are known from the items, and are not asked again.
void CollectShown(ui::TMenuItem* item, bool folders, TKeptListing& kept) {
  TFolderChildren& out = kept.Children;
  while (item) {
    ui::TMenuItem* next = nullptr;
    auto* continuation = dynamic_cast<TContinuationItem*>(item);
    bool in_folders = continuation ? continuation->Group == ListingGroup::Folders : true;
    for (int i = 0; i < item->Count(); ++i) {
      ui::TMenuItem* child = item->Item(i);
      if (auto* more = dynamic_cast<TContinuationItem*>(child)) {
        if ((more->Group == ListingGroup::Folders) == folders) next = more;
        continue;
      }
      auto* special = dynamic_cast<TShellObjectItem*>(child);
      if (!special) continue;
      // A folder's own fill shows its subfolders (folder items) first.
      if (!continuation && in_folders && !dynamic_cast<TFolderItem*>(child)) in_folders = false;
      if (in_folders != folders) continue;
      SFGAOF attrs = SFGAO_FOLDER;
      const ITEMIDLIST* one[1] = {special->RelativeIdList.get()};
      if (!special->ShellFolder || FAILED(special->ShellFolder->GetAttributesOf(1, one, &attrs))) attrs = 0;
      const size_t before = out.FolderCount() + out.FileCount();
      out.Append(special->RelativeIdList.get(), (attrs & SFGAO_FOLDER) != 0, folders);
      if (out.FolderCount() + out.FileCount() > before) kept.Captions.emplace(before, special->Caption());
    }
    item = next;
  }
}

}  // namespace

TFolderFiller::TOffScreenMatch TFolderFiller::FindOffScreen(ui::TMenuItem* item, const std::wstring& wanted) {
  TOffScreenMatch match;
  if (wanted.empty()) return match;
  auto* continuation = dynamic_cast<TContinuationItem*>(item);
  TFolderItem* owner = continuation ? continuation->Owner : dynamic_cast<TFolderItem*>(item);
  if (!owner) return match;
  FolderSource source = SourceOf(owner);
  TKeptListing* kept = owner->Kept.get();
  if (source.folder && !kept) {
    // Every child has been shown and the walk let go: the items hold the
    // whole folder, in order, as a walk again, without enumerating it.
    bool continued = false;
    for (int i = 0; i < owner->Count(); ++i) continued |= dynamic_cast<TContinuationItem*>(owner->Item(i)) != nullptr;
    if (continued) {
      auto rebuilt = std::make_unique<TKeptListing>();
      CollectShown(owner, true, *rebuilt);
      CollectShown(owner, false, *rebuilt);
      kept = (owner->Kept = std::move(rebuilt)).get();
    }
  }
  if (!source.folder || !kept || kept->Count() == 0) return match;
  const Portion portion = PortionOf(item);
  const size_t folder_count = kept->Children.FolderCount();
  OffScreenSearch search{*kept, source.folder, portion, wanted};
  for (int g = 0; g < 2; ++g) search.by_runs[g] = kept->Children.PrefixRuns(g == 0, wanted, search.runs[g]);
  // From the entry after the last one shown on, round to the first: at most
  // two searches for the first match, two more to tell whether there is
  // another.
  const size_t from = portion.end[1] > portion.begin[1] ? folder_count + portion.end[1] : portion.end[0];
  size_t first = search.Next(from);
  if (first == kNoMatch && from > 0) first = search.Next(0);
  if (first != kNoMatch) {
    match.first = first;
    match.matches = 1;
    size_t second = search.Next(first + 1);
    if (second == kNoMatch) second = search.Next(0);
    if (second != kNoMatch && second != first) match.matches = 2;
  }
  match.kept = kept;
  return match;
}

void TFolderFiller::RestoreRedirectedContinuations(ui::TMenuItem* item) {
  for (int i = 0; i < item->Count(); ++i) {
    ui::TMenuItem* child = item->Item(i);
    if (child->Count() == 0) continue;
    auto* more = dynamic_cast<TContinuationItem*>(child);
    if (more && more->Redirected) {
      more->Redirected = false;
      more->Start = more->NaturalStart;
      more->Group = more->NaturalGroup;
      EmptyForAFill(more);
      continue;
    }
    RestoreRedirectedContinuations(child);
  }
}

TContinuationItem* TFolderFiller::JumpTo(ui::TMenuItem* item, HMENU menu, const std::vector<typeahead::Entry>& entries,
                                         int highlighted, const TOffScreenMatch& match, bool choose) {
  if (!match.kept || match.matches == 0) return nullptr;
  const size_t folder_count = match.kept->Children.FolderCount();
  const bool folder = match.first < folder_count;
  const ListingGroup group = folder ? ListingGroup::Folders : ListingGroup::Files;
  // The item that leads on from this portion, in the match's own group if it can.
  TContinuationItem* more = nullptr;
  for (int i = item->Count() - 1; i >= 0; --i) {
    auto* candidate = dynamic_cast<TContinuationItem*>(item->Item(i));
    if (!candidate) continue;
    if (!more || candidate->Group == group) more = candidate;
    if (candidate->Group == group) break;
  }
  HWND popup = typeahead::PopupWindowOf(menu);
  if (!more || !popup) return nullptr;
  match.kept->Jumped = true;
  if (!more->Redirected) {
    more->Redirected = true;
    more->NaturalStart = more->Start;
    more->NaturalGroup = more->Group;
  }
  more->Group = group;
  more->Start = folder ? match.first : match.first - folder_count;
  // Filled before: emptied for the fill from the match when it opens.
  EmptyForAFill(more);
  const int at = more->MenuIndex();
  typeahead::PostHighlightMove(menu, entries, highlighted, at);
  PostMessageW(popup, WM_KEYDOWN, VK_RIGHT, 1);
  // A folder is chosen by opening it, a file by Enter; the keys act on the
  // continuation once it has opened.
  if (choose) PostMessageW(popup, WM_KEYDOWN, folder ? VK_RIGHT : VK_RETURN, 1);
  return more;
}
