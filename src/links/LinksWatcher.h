#pragma once
// The links folder watcher: a folder watcher (ui/FolderWatcher.h) on the
// links folder, whose OnChange the program uses to refill the Links page and
// rebuild the Links submenu.

#include <windows.h>

#include "ui/FolderWatcher.h"

using ui::NotifyFlag;
using ui::TFileChangeKind;
using ui::TFileChangeThread;
using ui::TNotifyFilter;

// The filter of the links watcher: file name, attributes, size, last write
// time (0x1D).
inline constexpr TNotifyFilter kLinksNotifyFilter{TFileChangeKind::FileName, TFileChangeKind::Attributes,
                                                  TFileChangeKind::Size, TFileChangeKind::LastWrite};

// How often a links folder that cannot be watched is tried again.
inline constexpr UINT kLinksRetryIntervalMs = 1000;

// The watcher of the links folder, which it finds (and, when missing, makes)
// anew each time it arms a watcher; its own entry in the parent folder is
// watched too, so a links folder removed or replaced is noticed. Made, used
// and destroyed on the user-interface thread.
class TLinksWatcher : public ui::TFolderWatcher {
 public:
  TLinksWatcher();

  // Stops the current watcher, if any, and starts a new one on the links
  // folder; when it cannot be watched it is tried again every
  // kLinksRetryIntervalMs (ui::TFolderWatcher::Start).
  void StartLinksWatcher() { Start(); }
  // Stops the current watcher and the retries; true when no watcher thread is
  // left running (ui::TFolderWatcher::Stop).
  bool StopLinksWatcher(DWORD timeout_ms = 2000) { return Stop(timeout_ms); }
  // The watcher that currently waits on the links folder, or null.
  TFileChangeThread* LinksWatcher() const { return Current(); }
  // True while the links folder is being tried again on the timer.
  bool LinksWatcherRetrying() const { return Retrying(); }
};
