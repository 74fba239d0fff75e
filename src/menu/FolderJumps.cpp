// Type-ahead over the entries of a folder that no submenu shows: the search
// over the folder's kept walk and the jump that points a "There is more..."
// item at the match (menu/FolderFiller.h).

#include <algorithm>
#include <cwchar>

#include "menu/FolderFiller.h"
#include "menu/FolderFillSteps.h"

using fillsteps::EmptyForAFill;
using fillsteps::FolderSource;
using fillsteps::SourceOf;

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
    // A folder's menu ends its folder's entries with a separator and its tail.
    if (child->IsLine()) break;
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

// How many captions a search of any part of the names asks of the shell.
constexpr size_t kCaptionsPerScan = 32;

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
//
// A word's start or any part of a name is looked for entry by entry, in the
// names the walk keeps (TFolderChildren::SortName), without the shell: a
// match within the part of the name before its extension is in the caption,
// hidden extension or not. Only a match that reaches into the extension asks
// for the caption, which may not show it, and at most kCaptionsPerScan times a
// search; past that such a match is not taken. A walk without names (a
// virtual folder's, a list put together from the items shown) is looked for
// by the captions.
struct OffScreenSearch {
  TKeptListing& kept;
  IShellFolder* folder;
  const Portion& portion;
  const std::wstring& wanted;
  typeahead::MatchKind kind = typeahead::MatchKind::Prefix;
  bool by_runs[2] = {false, false};
  std::vector<TFolderChildren::TRun> runs[2];
  size_t captions_left = kCaptionsPerScan;

  bool Shown(int g, size_t i) const { return i >= portion.begin[g] && i < portion.end[g]; }
  bool Matches(size_t at) {
    if (kind != typeahead::MatchKind::Prefix && kept.Children.HasNames()) {
      const std::wstring_view name = kept.Children.SortName(kept.Child(at));
      size_t end = 0;
      if (!typeahead::Holds(name, wanted, kind, &end)) return false;
      const size_t dot = name.rfind(L'.');
      if (dot == std::wstring_view::npos || dot == 0 || end <= dot) return true;
      if (captions_left == 0) return false;
      --captions_left;
    }
    return typeahead::Holds(CaptionAt(kept, folder, at), wanted, kind);
  }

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

TFolderFiller::TOffScreenMatch TFolderFiller::FindOffScreen(ui::TMenuItem* item, const std::wstring& wanted,
                                                            typeahead::MatchKind kind) {
  TOffScreenMatch match;
  if (wanted.empty()) return match;
  auto* continuation = dynamic_cast<TContinuationItem*>(item);
  TFolderItem* owner = continuation ? continuation->Owner : dynamic_cast<TFolderItem*>(item);
  if (!owner && item == tray_menu_.Items()) owner = host_.RootFolder();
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
  OffScreenSearch search{*kept, source.folder, portion, wanted, kind};
  if (kind == typeahead::MatchKind::Prefix)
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
