#pragma once
// The links folder watcher: a folder watcher (ui/FolderWatcher.h) on the
// links folder, whose OnChange the program uses to update the Links page and
// the Links submenu with what changed (TakeChanges).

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

// How many changes wait for the views at most; past that they read the
// whole tree again.
inline constexpr size_t kMaxPendingLinkChanges = 4096;

// One change seen in the links tree: the folder it was seen in (a full path
// as the watcher names it: the links folder, or a subfolder's path as
// ReadLinkTree gives it), what happened (FILE_ACTION_*) and the name in
// that folder.
struct TLinkChange {
  std::wstring Folder;
  DWORD Action = 0;
  std::wstring Name;
};

// What changed in the links tree since the views last took it: the entries
// in the order seen, or Full when the views must read the whole tree again
// (a watcher that could not tell, a buffer that ran over, a folder watched
// anew, more subfolders than are watched).
struct TLinksChanges {
  bool Full = false;
  std::vector<TLinkChange> Entries;
  bool Empty() const { return !Full && Entries.empty(); }
  // Adds more after these (any Full makes the whole Full).
  void Append(TLinksChanges more);
};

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
  // links tree (hides the folder watcher's own, which this class handles);
  // what changed waits in TakeChanges.
  std::function<void()> OnChange;
  // The changes seen since the last call, handed over once.
  TLinksChanges TakeChanges();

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
  // Makes the subfolders' watchers the set of the subfolders there now:
  // the watchers of folders still there are kept, unless anew.
  void WatchSubfolders(bool anew);
  void TreeChanged(const ui::TFolderWatcher& source);

  struct TSubfolderWatcher {
    std::wstring Path;
    std::unique_ptr<ui::TFolderWatcher> Watcher;
  };
  std::vector<TSubfolderWatcher> subfolders_;
  std::vector<std::unique_ptr<ui::TFolderWatcher>> retired_;  // replaced, destroyed on the next round
  bool running_ = false;
  bool unwatched_ = false;  // the tree has more subfolders than are watched
  TLinksChanges pending_;
};
