// Folder stamps and the watches on open folder submenus
// (menu/FolderFreshness.h).
#include "menu/FolderFreshness.h"

#include <shlwapi.h>

#include "ui/Handles.h"

std::wstring StampablePath(const ITEMIDLIST* absolute) {
  // The Desktop lists more than its own folder: it cannot tell.
  if (!absolute || absolute->mkid.cb == 0) return {};
  wchar_t path[MAX_PATH] = {};
  if (!SHGetPathFromIDListW(absolute, path) || !path[0]) return {};
  if (PathIsUNCW(path) || PathIsNetworkPathW(path)) return {};
  wchar_t root[4] = {path[0], L':', L'\\', 0};
  if (path[1] == L':' && GetDriveTypeW(root) == DRIVE_REMOTE) return {};
  return path;
}

TFolderStamp StampOf(const std::wstring& path) {
  TFolderStamp stamp;
  if (path.empty()) return stamp;
  // A handle of the folder itself, which a drive's root has too.
  ui::UniqueFile folder(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder) return stamp;
  stamp.Known = GetFileTime(folder.get(), nullptr, nullptr, &stamp.LastWrite) != 0;
  return stamp;
}

TOpenFolderWatches::TOpenFolderWatches() : timer_(nullptr, kPeriodMs) {
  timer_.OnTimer = [this](ui::TTimer*) {
    if (entries_.empty()) {
      timer_.SetEnabled(false);
      return;
    }
    ++ticks_;
    if (OnTick) OnTick();
  };
}

TOpenFolderWatches::~TOpenFolderWatches() { Clear(); }

void TOpenFolderWatches::Watch(UINT key, const std::wstring& path) {
  if (path.empty() || Watching(key)) return;
  ui::TFolderWatch watch;
  watch.Directory = [path] { return path; };
  watch.Filter = {ui::TFileChangeKind::FileName, ui::TFileChangeKind::DirName};
  auto watcher = std::make_unique<ui::TFolderWatcher>(std::move(watch));
  watcher->OnChange = [this, key] {
    auto it = entries_.find(key);
    if (it != entries_.end()) it->second.Changed = true;
  };
  Entry& entry = entries_[key];
  entry.Watcher = std::move(watcher);
  entry.Watcher->Start();
  // A first try that finds the folder again reports a change of its own:
  // the watch starts clean.
  entry.Changed = false;
  if (!timer_.Enabled()) timer_.SetEnabled(true);
}

std::vector<UINT> TOpenFolderWatches::Keys() const {
  std::vector<UINT> keys;
  for (const auto& [key, entry] : entries_) keys.push_back(key);
  return keys;
}

bool TOpenFolderWatches::Changed(UINT key) const {
  auto it = entries_.find(key);
  return it != entries_.end() && it->second.Changed;
}

void TOpenFolderWatches::ClearChange(UINT key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) it->second.Changed = false;
}

void TOpenFolderWatches::Drop(UINT key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  // Taken out first: a change handed over while the watcher stops finds no
  // entry.
  std::unique_ptr<ui::TFolderWatcher> watcher = std::move(it->second.Watcher);
  entries_.erase(it);
  if (watcher) watcher->Stop();
  if (entries_.empty()) timer_.SetEnabled(false);
}

void TOpenFolderWatches::Clear() {
  while (!entries_.empty()) Drop(entries_.begin()->first);
  timer_.SetEnabled(false);
}
