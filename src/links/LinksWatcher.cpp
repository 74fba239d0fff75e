// The links folder watcher: the folder, the filter and the retry interval of
// the generic watcher. When it sees a change the program refills the Links
// page and rebuilds the Links submenu, which waits for an open tray menu to
// close by itself.

#include "links/LinksWatcher.h"

#include "links/LinksFolder.h"

namespace {

void CollectFolders(const TLinkFolder& folder, std::vector<std::wstring>& out) {
  for (const TLinkFolder& sub : folder.Folders) {
    if (out.size() >= kMaxWatchedLinkSubfolders) return;
    out.push_back(sub.Path);
    CollectFolders(sub, out);
  }
}

}  // namespace

TLinksWatcher::TLinksWatcher()
    : ui::TFolderWatcher(
          ui::TFolderWatch{[] { return GetLinksDir(); }, kLinksTreeNotifyFilter, false, true, kLinksRetryIntervalMs}) {
  ui::TFolderWatcher::OnChange = [this] { TreeChanged(); };
}

TLinksWatcher::~TLinksWatcher() { StopLinksWatcher(); }

void TLinksWatcher::StartLinksWatcher() {
  running_ = true;
  Start();
  WatchSubfolders();
}

bool TLinksWatcher::StopLinksWatcher(DWORD timeout_ms) {
  running_ = false;
  bool stopped = true;
  for (auto& watcher : subfolders_) stopped = watcher->Stop(timeout_ms) && stopped;
  subfolders_.clear();
  retired_.clear();
  return Stop(timeout_ms) && stopped;
}

std::vector<std::wstring> TLinksWatcher::WatchedSubfolders() const {
  std::vector<std::wstring> out;
  for (const auto& watcher : subfolders_)
    if (TFileChangeThread* current = watcher->Current()) out.push_back(current->Directory());
  return out;
}

void TLinksWatcher::WatchSubfolders() {
  // The handler running now may be one of the current set's: the set is
  // retired, stopped without waiting (a stopped watcher's thread frees
  // itself and raises nothing), and destroyed on the next round, once that
  // call has left it.
  retired_.clear();
  for (auto& watcher : subfolders_) {
    watcher->Stop(0);
    retired_.push_back(std::move(watcher));
  }
  subfolders_.clear();
  if (!running_) return;
  std::vector<std::wstring> folders;
  CollectFolders(ReadLinkTree(GetLinksDir(), NameOrder::Locale), folders);
  for (const std::wstring& folder : folders) {
    auto watcher = std::make_unique<ui::TFolderWatcher>(
        ui::TFolderWatch{[folder] { return folder; }, kLinksTreeNotifyFilter, false, false, kLinksRetryIntervalMs});
    // A folder that goes is noticed by its parent's watcher, which makes the
    // set anew; until then its own watcher retries.
    watcher->OnChange = [this] { TreeChanged(); };
    watcher->Start();
    subfolders_.push_back(std::move(watcher));
  }
}

void TLinksWatcher::TreeChanged() {
  WatchSubfolders();
  if (OnChange) OnChange();
}
