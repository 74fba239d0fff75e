#pragma once
// The links folder watcher: a folder watcher (ui/FolderWatcher.h) on the
// links folder, whose OnChange the program uses to refill the Links page and
// rebuild the Links submenu.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/FolderWatcher.h"

using ui::NotifyFlag;
using ui::TFileChangeKind;
using ui::TFileChangeThread;
using ui::TNotifyFilter;

// The changes of a link file: file name, attributes, size, last write time
// (0x1D).
inline constexpr TNotifyFilter kLinksNotifyFilter{TFileChangeKind::FileName, TFileChangeKind::Attributes,
                                                  TFileChangeKind::Size, TFileChangeKind::LastWrite};
// The filter of the links watcher on each folder of the links tree (its
// subfolders are submenus of the Links submenu): the changes of a link file
// and a subfolder made, removed or renamed.
inline constexpr TNotifyFilter kLinksTreeNotifyFilter{TFileChangeKind::FileName, TFileChangeKind::DirName,
                                                      TFileChangeKind::Attributes, TFileChangeKind::Size,
                                                      TFileChangeKind::LastWrite};

// How often a links folder that cannot be watched is tried again.
inline constexpr UINT kLinksRetryIntervalMs = 1000;

// How many subfolders of the links folder are watched at most (a watcher
// thread each); changes below the others are seen with the next change of a
// watched folder.
inline constexpr size_t kMaxWatchedLinkSubfolders = 64;

// The watcher of the links folder, which it finds (and, when missing, makes)
// anew each time it arms a watcher; its own entry in the parent folder is
// watched too, so a links folder removed or replaced is noticed. Each
// subfolder (ReadLinkTree's, to any depth) has a watcher of its own, as
// Wine's subtree notifications do not see changes inside folders that were
// there when the watch began; the set of subfolder watchers is made anew
// after every change. Made, used and destroyed on the user-interface thread.
class TLinksWatcher : public ui::TFolderWatcher {
 public:
  TLinksWatcher();
  ~TLinksWatcher() override;

  // Raised on the user-interface thread after a change anywhere in the
  // links tree (hides the folder watcher's own, which this class handles).
  std::function<void()> OnChange;

  // Stops the current watcher, if any, and starts a new one on the links
  // folder; when it cannot be watched it is tried again every
  // kLinksRetryIntervalMs (ui::TFolderWatcher::Start).
  // The subfolders' watchers are started anew.
  void StartLinksWatcher();
  // Stops the current watcher and the retries, the subfolders' too; true when
  // no watcher thread is left running (ui::TFolderWatcher::Stop).
  bool StopLinksWatcher(DWORD timeout_ms = 2000);
  // The folders whose own watchers run now, below the links folder.
  std::vector<std::wstring> WatchedSubfolders() const;
  // The watcher that currently waits on the links folder, or null.
  TFileChangeThread* LinksWatcher() const { return Current(); }
  // True while the links folder is being tried again on the timer.
  bool LinksWatcherRetrying() const { return Retrying(); }

 private:
  // Replaces the subfolders' watchers by ones on the subfolders there now.
  void WatchSubfolders();
  void TreeChanged();

  std::vector<std::unique_ptr<ui::TFolderWatcher>> subfolders_;
  std::vector<std::unique_ptr<ui::TFolderWatcher>> retired_;  // replaced, destroyed on the next round
  bool running_ = false;
};
