// The links folder watcher: the folder, the filter and the retry interval of
// the generic watcher. Each watcher of the tree reports the names that
// changed; the program takes them (TakeChanges) and updates the Links page
// and the Links submenu, which waits for an open tray menu to close by
// itself. Whatever a watcher cannot name makes the views read the whole
// tree again.

#include "links/LinksWatcher.h"

#include <algorithm>

#include "links/LinksFolder.h"

namespace {

// The subfolders to watch, to any depth; true when there are more than
// kMaxWatchedLinkSubfolders.
bool CollectFolders(const TLinkFolder& folder, std::vector<std::wstring>& out) {
  for (const TLinkFolder& sub : folder.Folders) {
    if (out.size() >= kMaxWatchedLinkSubfolders) return true;
    out.push_back(sub.Path);
    if (CollectFolders(sub, out)) return true;
  }
  return false;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

void TLinksChanges::Append(TLinksChanges more) {
  Full = Full || more.Full;
  if (Full) {
    Entries.clear();
    return;
  }
  Entries.insert(Entries.end(), std::make_move_iterator(more.Entries.begin()),
                 std::make_move_iterator(more.Entries.end()));
}

TLinksWatcher::TLinksWatcher()
    : ui::TFolderWatcher(ui::TFolderWatch{[] { return GetLinksDir(); }, kLinksTreeNotifyFilter, false, true,
                                          kLinksRetryIntervalMs, true}) {
  ui::TFolderWatcher::OnChange = [this] { TreeChanged(*this); };
}

TLinksWatcher::~TLinksWatcher() { StopLinksWatcher(); }

void TLinksWatcher::StartLinksWatcher() {
  running_ = true;
  // What changed while nobody watched is not known: the first report makes
  // the views read the whole tree, which they then do after the watchers
  // are armed.
  pending_ = {true, {}};
  Start();
  WatchSubfolders(true);
}

bool TLinksWatcher::StopLinksWatcher(DWORD timeout_ms) {
  running_ = false;
  // A wait for a thread lets hand-overs in, which find the watcher stopped
  // and leave the sets alone.
  std::vector<TSubfolderWatcher> subfolders = std::move(subfolders_);
  subfolders_.clear();
  bool stopped = true;
  for (auto& sub : subfolders) stopped = sub.Watcher->Stop(timeout_ms) && stopped;
  subfolders.clear();
  retired_.clear();
  return Stop(timeout_ms) && stopped;
}

std::vector<std::wstring> TLinksWatcher::WatchedSubfolders() const {
  std::vector<std::wstring> out;
  for (const auto& sub : subfolders_)
    if (TFileChangeThread* current = sub.Watcher->Current()) out.push_back(current->Directory());
  return out;
}

TLinksChanges TLinksWatcher::TakeChanges() {
  TLinksChanges taken = std::move(pending_);
  pending_ = {};
  return taken;
}

void TLinksWatcher::WatchSubfolders(bool anew) {
  // The handler running now may be one of the current set's: a watcher that
  // goes is retired, stopped without waiting (a stopped watcher's thread
  // frees itself and raises nothing), and destroyed on the next round, once
  // that call has left it.
  retired_.clear();
  std::vector<std::wstring> folders;
  if (running_) unwatched_ = CollectFolders(ReadLinkTree(GetLinksDir(), NameOrder::Locale), folders);
  std::vector<TSubfolderWatcher> kept;
  for (auto& sub : subfolders_) {
    auto there = std::find_if(folders.begin(), folders.end(), [&](const std::wstring& f) { return f == sub.Path; });
    if (!anew && there != folders.end()) {
      folders.erase(there);
      kept.push_back(std::move(sub));
      continue;
    }
    sub.Watcher->Stop(0);
    retired_.push_back(std::move(sub.Watcher));
  }
  subfolders_ = std::move(kept);
  if (!running_) return;
  // A new watcher is armed before the views read its folder.
  for (const std::wstring& folder : folders) {
    auto watcher = std::make_unique<ui::TFolderWatcher>(ui::TFolderWatch{
        [folder] { return folder; }, kLinksTreeNotifyFilter, false, false, kLinksRetryIntervalMs, true});
    // A folder that goes is noticed by its parent's watcher, which updates
    // the set; until then its own watcher retries.
    watcher->OnChange = [this, w = watcher.get()] { TreeChanged(*w); };
    watcher->Start();
    subfolders_.push_back({folder, std::move(watcher)});
  }
}

void TLinksWatcher::TreeChanged(const ui::TFolderWatcher& source) {
  if (!running_) return;  // a report that came in while the watchers stop
  const ui::TFolderChanges& changes = source.Changes();
  const std::wstring folder = source.Directory();
  // A change of a subfolder (made, removed, renamed) is told by its name: a
  // folder there now, or one watched until now.
  bool folders_changed = !changes.Complete;
  for (const ui::TFileChange& change : changes.Entries) {
    const std::wstring path = folder + L"\\" + change.Name;
    if (folders_changed) break;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) folders_changed = true;
    for (const auto& sub : subfolders_)
      if (SamePath(sub.Path, path) || IsInFolder(sub.Path, path)) folders_changed = true;
  }
  if (folders_changed) WatchSubfolders(!changes.Complete);
  TLinksChanges seen;
  // A folder the watchers do not reach may have changed too.
  seen.Full = !changes.Complete || unwatched_;
  if (!seen.Full)
    for (const ui::TFileChange& change : changes.Entries) seen.Entries.push_back({folder, change.Action, change.Name});
  pending_.Append(std::move(seen));
  if (pending_.Entries.size() > kMaxPendingLinkChanges) pending_.Append({true, {}});
  if (OnChange) OnChange();
}
