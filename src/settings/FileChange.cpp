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
// A folder that cannot be watched (a file took its name, or the wait on it
// failed) is tried again on a slow timer, never in a loop: the worker would
// otherwise wait for nothing but its stop request and the views would stay
// as they were for the rest of the run.
//
// At program end (after the main form is gone) the watcher is stopped and its
// thread waited for, so no handler runs and no worker is cut off half-way.

#include "settings/FileChange.h"

#include "app/Main.h"
#include "menu/LinksMenu.h"
#include "menu/TrayMenu.h"
#include "ui/timer.h"

#include <memory>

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

TFileChangeThread::TFileChangeThread(const std::wstring& directory, TNotifyFilter notify_filter, bool watch_subtree,
                                     bool watch_own_entry)
    : directory_(directory), notify_filter_(notify_filter), watch_subtree_(watch_subtree) {
  FreeOnTerminate = true;
  // Armed here, on the creating thread: the caller may read the folder as
  // soon as the constructor returns and still see every later change.
  change_handle_.reset(FindFirstChangeNotificationW(directory_.c_str(), watch_subtree_ ? TRUE : FALSE,
                                                    notify_filter_.Flags()));
  size_t slash = directory_.find_last_of(L'\\');
  if (watch_own_entry && change_handle_ && slash != std::wstring::npos && slash > 0) {
    std::wstring parent = directory_.substr(0, slash);
    if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
    parent_handle_.reset(FindFirstChangeNotificationW(parent.c_str(), FALSE, FILE_NOTIFY_CHANGE_DIR_NAME));
  }
}

TFileChangeThread::~TFileChangeThread() = default;

void TFileChangeThread::Execute() {
  HANDLE handles[3] = {StopEvent(), change_handle_.get(), parent_handle_.get()};
  // Without a notification only a stop request can end the wait.
  DWORD count = change_handle_ ? (parent_handle_ ? 3 : 2) : 1;
  DWORD r = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
  if (r == WAIT_OBJECT_0 || Terminated())
    stopped_by_request_ = true;
  else if (r == WAIT_FAILED)
    wait_failed_ = true;
  // Anything else (the notification was signalled, or the wait failed) ends
  // the body and is reported.
}

void TFileChangeThread::DoTerminate() {
  change_handle_.reset();
  parent_handle_.reset();
  if (stopped_by_request_ || Terminated()) return;
  ui::TThread::DoTerminate();
}

namespace {

bool g_links_menu_rebuild_pending = false;

void RebuildLinksMenuWhenMenuClosed() {
  if (!MainForm) return;
  if (g_links_menu_rebuild_pending) return;
  g_links_menu_rebuild_pending = true;
  MainForm->TrayMenu->DeferUntilMenuClosed([] {
    g_links_menu_rebuild_pending = false;
    MainForm->TrayMenu->BuildLinksMenu();
  });
}

// The retry timer; made on first need, on the user-interface thread.
std::unique_ptr<ui::TTimer> g_retry_timer;

void StopRetrying() {
  if (g_retry_timer) g_retry_timer->SetEnabled(false);
}

// A watcher on the links folder, armed and not started; null when the folder
// cannot be watched now (a never-started watcher may be deleted by its maker).
TFileChangeThread* ArmLinksWatcher() {
  std::wstring dir = GetLinksDir();
  if (dir.empty()) return nullptr;
  auto watcher = std::make_unique<TFileChangeThread>(dir, kLinksNotifyFilter, false, true);
  if (!watcher->ChangeHandle() || watcher->ChangeHandle() == INVALID_HANDLE_VALUE) return nullptr;
  return watcher.release();
}

void StartArmedWatcher(TFileChangeThread* watcher) {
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

void RetryLinksWatcher() {
  if (LinksWatcher) {
    StopRetrying();
    return;
  }
  TFileChangeThread* watcher = ArmLinksWatcher();
  if (!watcher) return;  // still not there: the next tick tries again
  StopRetrying();
  StartArmedWatcher(watcher);
  // Armed before the views read the folder, so nothing made from now on is
  // missed; whatever came while nobody watched is read now.
  if (MainForm) {
    MainForm->FillLinksList();
    RebuildLinksMenuWhenMenuClosed();
  }
}

void StartRetrying() {
  if (!g_retry_timer) {
    g_retry_timer = std::make_unique<ui::TTimer>(nullptr, kLinksRetryIntervalMs);
    g_retry_timer->OnTimer = [](ui::TTimer*) { RetryLinksWatcher(); };
  }
  if (!g_retry_timer->Enabled()) g_retry_timer->SetEnabled(true);
}

// Stops the watcher when the program's static objects go, after the main
// form: no handler may run then, and the worker is not cut off by the
// process' end half-way through freeing itself.
struct WatcherAtExit {
  ~WatcherAtExit() { StopLinksWatcher(); }
} g_watcher_at_exit;

}  // namespace

void StartLinksWatcher() {
  if (LinksWatcher) {
    // The stopped thread closes its notification, raises nothing and frees
    // itself; nobody waits for it.
    LinksWatcher->Terminate();
    LinksWatcher = nullptr;
  }
  StopRetrying();
  TFileChangeThread* watcher = ArmLinksWatcher();
  if (!watcher) {
    StartRetrying();
    return;
  }
  StartArmedWatcher(watcher);
}

bool LinksWatcherRetrying() { return g_retry_timer && g_retry_timer->Enabled(); }

bool StopLinksWatcher(DWORD timeout_ms) {
  StopRetrying();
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
  if (static_cast<TFileChangeThread*>(sender)->WaitFailed()) {
    // Trying again at once could fail at once, over and over: the timer
    // tries, and refreshes the views when it can watch the folder again.
    StartRetrying();
    return;
  }
  StartLinksWatcher();
  FillLinksList();
  RebuildLinksMenuWhenMenuClosed();
}
