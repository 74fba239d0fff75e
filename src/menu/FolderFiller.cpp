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
// menu items, when they become menu items.
//
// Child folders. Nothing a fill asks on this thread looks inside a child
// folder, which may hang (an offline share): a plain folder is completed
// from its parent's listing (its folder object made from its list, the plain
// folders' icons), and what any other shown folder needs of the shell (a
// bind, a desktop.ini, icons of its own) is answered by the worker that read
// the parent (TShownFolderAnswers). An answer that has not come within
// ChildWaitMs leaves its item a plain folder's look, without a folder object
// of its own: its own opening reads it on a worker as any folder. A
// continuation that shows such folders has a worker answer for them the same
// way (TFolderReads::AnswerFolders). A continuation made by a folder's
// own fill finds its starting point by the captions of the entries already
// shown, so it asks for at most those names again; the continuations after it
// are made knowing theirs.
//
// Freshness (menu/FolderFiller.h): a filled folder item is checked when its
// submenu opens, by its stamp or by the opening it was filled in, and a stale
// one goes back to its placeholder and is filled as the first time.
#include "menu/FolderFiller.h"
#include "menu/FolderFillSteps.h"

#include <algorithm>
#include <cwchar>

#include "ui/Errors.h"

namespace fillsteps {

FolderSource SourceOf(ui::TMenuItem* item) {
  auto* special = dynamic_cast<TShellObjectItem*>(item);
  if (!special || !special->ShellFolder) return {};
  FolderSource source;
  source.folder_ref = special->ShellFolder;
  source.folder = source.folder_ref.Get();
  source.list = special->ItemIdList.get();
  return source;
}

void EmptyForAFill(ui::TMenuItem* item) {
  if (Unfilled(item)) return;
  item->Insert(0, PlaceholderItem());
  while (item->Count() > 1) item->Delete(item->Count() - 1);
}

}  // namespace fillsteps

namespace {

using fillsteps::EmptyForAFill;
using fillsteps::FolderSource;
using fillsteps::SourceOf;

using ClickAction = std::function<void(ui::TMenuItem*)>;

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

// The same for the child folder at place of a fill's folders, with
// the answers of the read's worker: a folder that is not plain takes its
// answer (or a plain folder's look when none came by deadline).
ShellObjectPtr ShownFolder(const FolderSource& source, const TFolderChildren& children, size_t place,
                           TInFolderNames& names, bool show_icons, TShownFolderAnswers& answers, ULONGLONG deadline) {
  ShellObjectPtr object = children.MakeObject(source.folder, children.Folder(place));
  if (!IsPlainListedFolder(source.folder, source.list, *object)) {
    FillShownFolder(source.list, *object, answers.Wait(place, deadline), show_icons);
    return object;
  }
  if (show_icons && !PlainFolderIconsKnown()) answers.WaitPlainIcons(deadline);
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
  // The folders the first fill shows (see FillFromWalk).
  request.ShownFolders = static_cast<size_t>(std::max(0, host_.MaxItems() - 4));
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
  FillFromWalk(item, std::move(kept), result.Answers);
}

void TFolderFiller::FillFromWalk(TFolderItem* item, std::unique_ptr<TKeptListing> kept,
                                 const std::shared_ptr<TShownFolderAnswers>& answers) {
  ClickAction on_click = [this](ui::TMenuItem* sender) { host_.MenuItemObjectClick(sender); };
  const bool show_icons = options_.ShowIcons;
  EnsureItemFolder(item);
  FolderSource source = SourceOf(item);
  if (source.folder) {
    const TFolderChildren& children = kept->Children;
    TInFolderNames names(source.folder, source.list);
    const ULONGLONG deadline = GetTickCount64() + reads_.ChildWaitMs;
    for (size_t i = 0; i < children.FolderCount(); ++i) {
      if (item->Count() == host_.MaxItems() - 3) {
        item->Add(ContinuationItem(item, ListingGroup::Folders, i));
        kept->FoldersLeft = true;
        break;
      }
      ShellObjectPtr object = answers ? ShownFolder(source, children, i, names, show_icons, *answers, deadline)
                                      : ShownObject(source, children, children.Folder(i), names, show_icons);
      AddFolderItem(item, *object, show_icons, on_click);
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
    // What the folders this continuation shows need of the shell, but for
    // the plain ones, a worker answers (as a read's does for a first fill).
    std::shared_ptr<TShownFolderAnswers> answers;
    if (folders) {
      std::vector<std::pair<size_t, const ITEMIDLIST*>> asked;
      const size_t end = std::min(group.size(), start + static_cast<size_t>(std::max(0, host_.MaxItems())));
      for (size_t i = start; i < end; ++i) {
        ShellObjectPtr object = kept->Children.MakeObject(source.folder, group[i]);
        if (!IsPlainListedFolder(source.folder, source.list, *object))
          asked.emplace_back(i, kept->Children.IdList(group[i]));
      }
      if (!asked.empty())
        answers = reads_.AnswerFolders(source.list, TFolderBinding::Of(source.folder, source.list), asked);
    }
    const ULONGLONG deadline = GetTickCount64() + reads_.ChildWaitMs;
    for (size_t i = start; i < group.size(); ++i) {
      if (item->Count() >= host_.MaxItems() - 1) {
        item->Add(ContinuationItem(owner, item->Group, i));
        break;
      }
      ShellObjectPtr object = answers && folders
                                  ? ShownFolder(source, kept->Children, i, names, show_icons, *answers, deadline)
                                  : ShownObject(source, kept->Children, group[i], names, show_icons);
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
