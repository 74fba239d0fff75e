// The links folder watcher and its hand-over to the user-interface thread.
//
// One watcher waits on the links folder at a time. When it sees a change it
// has the user-interface thread run LinksWatcherTerminate, which
//   1. starts the next watcher, whose notification is armed before anything
//      else happens, so a change made from now on is reported by it;
//   2. refills the Links page, which reads the folder as it is by now;
//   3. rebuilds the Links submenu, at once or, while the tray menu is open,
//      right after it closes: the open menu must never show items that a
//      rebuild has destroyed. Rebuilds asked for while the menu is open are
//      folded into one.
// A watcher that was replaced or stopped in the meantime (it is no longer
// LinksWatcher) is ignored when its hand-over arrives.
//
// At program end (after the main form is gone) the watcher is stopped and its
// thread waited for, so no handler runs and no worker is cut off half-way.

#include "settings/FileChange.h"

#include "app/Main.h"
#include "menu/LinksMenu.h"

TFileChangeThread* LinksWatcher = nullptr;

DWORD NotifyFlag(TFileChangeKind kind) {
  switch (kind) {
    case TFileChangeKind::FileName: return FILE_NOTIFY_CHANGE_FILE_NAME;
    case TFileChangeKind::DirName: return FILE_NOTIFY_CHANGE_DIR_NAME;
    case TFileChangeKind::Attributes: return FILE_NOTIFY_CHANGE_ATTRIBUTES;
    case TFileChangeKind::Size: return FILE_NOTIFY_CHANGE_SIZE;
    case TFileChangeKind::LastWrite: return FILE_NOTIFY_CHANGE_LAST_WRITE;
    case TFileChangeKind::Security: return FILE_NOTIFY_CHANGE_SECURITY;
  }
  return 0;
}

DWORD TNotifyFilter::Flags() const {
  DWORD flags = 0;
  for (unsigned k = 0; k < 6; ++k) {
    auto kind = static_cast<TFileChangeKind>(k);
    if (Contains(kind)) flags |= NotifyFlag(kind);
  }
  return flags;
}

TFileChangeThread::TFileChangeThread(const std::wstring& directory, TNotifyFilter notify_filter, bool watch_subtree)
    : directory_(directory), notify_filter_(notify_filter), watch_subtree_(watch_subtree) {
  FreeOnTerminate = true;
  // Armed here, on the creating thread: the caller may read the folder as
  // soon as the constructor returns and still see every later change.
  change_handle_.reset(FindFirstChangeNotificationW(directory_.c_str(), watch_subtree_ ? TRUE : FALSE,
                                                    notify_filter_.Flags()));
}

TFileChangeThread::~TFileChangeThread() = default;

void TFileChangeThread::Execute() {
  HANDLE handles[2] = {StopEvent(), change_handle_.get()};
  // Without a notification only a stop request can end the wait.
  DWORD count = change_handle_ ? 2 : 1;
  DWORD r = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
  if (r == WAIT_OBJECT_0 || Terminated()) stopped_by_request_ = true;
  // Anything else (the notification was signalled, or the wait failed) ends
  // the body and is reported.
}

void TFileChangeThread::DoTerminate() {
  change_handle_.reset();
  if (stopped_by_request_ || Terminated()) return;
  ui::TThread::DoTerminate();
}

namespace {

bool g_links_menu_rebuild_pending = false;

void RebuildLinksMenuWhenMenuClosed() {
  if (!MainForm) return;
  if (g_links_menu_rebuild_pending) return;
  g_links_menu_rebuild_pending = true;
  MainForm->DeferUntilMenuClosed([] {
    g_links_menu_rebuild_pending = false;
    BuildLinksMenu();
  });
}

// Stops the watcher when the program's static objects go, after the main
// form: no handler may run then, and the worker is not cut off by the
// process' end half-way through freeing itself.
struct WatcherAtExit {
  ~WatcherAtExit() { StopLinksWatcher(); }
} g_watcher_at_exit;

}  // namespace

void StartLinksWatcher() {
  std::wstring dir = GetLinksDir();
  if (LinksWatcher) {
    // The stopped thread closes its notification, raises nothing and frees
    // itself; nobody waits for it.
    LinksWatcher->Terminate();
    LinksWatcher = nullptr;
  }
  if (dir.empty()) return;
  auto* watcher = new TFileChangeThread(dir, kLinksNotifyFilter, false);
  watcher->OnTerminate = [](ui::TComponent* sender) {
    if (MainForm) {
      MainForm->LinksWatcherTerminate(sender);
    } else if (sender == LinksWatcher) {
      LinksWatcher = nullptr;  // the form is gone: forget the watcher, refresh nothing
    }
  };
  try {
    watcher->Start();
  } catch (...) {
    delete watcher;
    throw;
  }
  LinksWatcher = watcher;
}

bool StopLinksWatcher(DWORD timeout_ms) {
  if (!LinksWatcher) return true;
  TFileChangeThread* watcher = LinksWatcher;
  LinksWatcher = nullptr;
  // Taken before the request: from then on the thread may free its object.
  ui::UniqueKernelHandle thread = watcher->DuplicateThreadHandle();
  watcher->Terminate();
  if (!thread) return false;
  return ui::TThread::WaitForThread(thread.get(), timeout_ms);
}

void TMainForm::LinksWatcherTerminate(ui::TComponent* sender) {
  if (sender != LinksWatcher) return;  // replaced or stopped since it fired
  LinksWatcher = nullptr;               // it frees itself when this returns
  StartLinksWatcher();
  FillLinksList();
  RebuildLinksMenuWhenMenuClosed();
}
