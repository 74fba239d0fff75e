// A folder's watcher and its hand-over to the user-interface thread.
//
// One watcher waits on the folder at a time. When it sees a change it has
// the user-interface thread run WatcherTerminate, which
//   1. starts the next watcher, whose notification is armed before anything
//      else happens, so a change made from now on is reported by it;
//   2. raises OnChange, whose handler reads the folder as it is by now.
// A watcher that was replaced or stopped in the meantime (it is no longer
// the current one) is ignored when its hand-over arrives, and so is every
// hand-over that arrives after its TFolderWatcher is gone.
//
// A folder that cannot be watched (a file took its name, or the wait on it
// failed) is tried again on a slow timer, never in a loop: the worker would
// otherwise wait for nothing but its stop request and the views would stay
// as they were for the rest of the run.
//
// The owner's destructor stops the watcher and waits for its thread, so no
// handler runs and no worker is cut off half-way.
//
// A watcher that reports names opens its own handle of the folder, armed
// in step 1 as the notification is. Once a handle has been read from, the
// system queues the changes made until the next read on it: the watcher
// that reported gives those (DrainQueued) after the next one is armed, so
// none falls between the two (one seen by both is told twice, which the
// views take as it comes), and its handle goes. A read is never left
// pending on a buffer that goes: a stopped watcher cancels it and waits for
// it to end.

#include "ui/FolderWatcher.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace ui {

namespace {

constexpr DWORD kEmptyFolderCycleMs = 1000;

bool FolderIsEmpty(const std::wstring& folder) {
  WIN32_FIND_DATAW data{};
  UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (!find) return true;
  do {
    if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0) return false;
  } while (FindNextFileW(find.get(), &data));
  return true;
}

// Whether the changes took something out of folder and left it empty.
bool Emptied(const TFolderChanges& changes, const std::wstring& folder) {
  bool removed = std::any_of(changes.Entries.begin(), changes.Entries.end(), [](const TFileChange& change) {
    return change.Action == FILE_ACTION_REMOVED || change.Action == FILE_ACTION_RENAMED_OLD_NAME;
  });
  return removed && FolderIsEmpty(folder);
}

}  // namespace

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
                                     bool watch_own_entry, bool report_names)
    : directory_(directory), notify_filter_(notify_filter), watch_subtree_(watch_subtree), report_names_(report_names) {
  FreeOnTerminate = true;
  // Armed here, on the creating thread: the caller may read the folder as
  // soon as the constructor returns and still see every later change.
  if (report_names_) {
    read_event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    buffer_.resize(16 * 1024);  // 64 KB, the most a read over the network may take
    if (read_event_) IssueRead();
  } else {
    change_handle_.reset(
        FindFirstChangeNotificationW(directory_.c_str(), watch_subtree_ ? TRUE : FALSE, notify_filter_.Flags()));
  }
  size_t slash = directory_.find_last_of(L'\\');
  if (watch_own_entry && Armed() && slash != std::wstring::npos && slash > 0) {
    std::wstring parent = directory_.substr(0, slash);
    if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
    parent_handle_.reset(FindFirstChangeNotificationW(parent.c_str(), FALSE, FILE_NOTIFY_CHANGE_DIR_NAME));
    identity_ = IdentityOf(directory_);
  }
}

std::optional<TFileChangeThread::Identity> TFileChangeThread::IdentityOf(const std::wstring& directory) {
  // No access asked and every sharing allowed: the look does not stand in
  // the way of a rename or a delete of the folder.
  UniqueFile dir(CreateFileW(directory.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!dir || !GetFileInformationByHandle(dir.get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

TFileChangeThread::~TFileChangeThread() {
  // A watcher never started still has its read pending.
  FinishRead(false);
}

bool TFileChangeThread::Armed() const { return report_names_ ? read_pending_ : static_cast<bool>(change_handle_); }

bool TFileChangeThread::IssueRead() {
  if (!directory_handle_)
    directory_handle_.reset(CreateFileW(directory_.c_str(), FILE_LIST_DIRECTORY,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
  if (!directory_handle_) return false;
  overlapped_ = {};
  overlapped_.hEvent = read_event_.get();
  ResetEvent(read_event_.get());
  if (!ReadDirectoryChangesW(directory_handle_.get(), buffer_.data(),
                             static_cast<DWORD>(buffer_.size() * sizeof(DWORD)), watch_subtree_ ? TRUE : FALSE,
                             notify_filter_.Flags(), nullptr, &overlapped_, nullptr))
    return false;
  read_pending_ = true;
  return true;
}

// Ends the pending read: one that has completed is taken into changes_;
// else it is cancelled first, and the handle closed.
void TFileChangeThread::FinishRead(bool completed) {
  if (!read_pending_) return;
  if (!completed) CancelIoEx(directory_handle_.get(), &overlapped_);
  DWORD bytes = 0;
  BOOL ok = GetOverlappedResult(directory_handle_.get(), &overlapped_, &bytes, TRUE);
  read_pending_ = false;
  if (!completed) {
    directory_handle_.reset();
    return;
  }
  // No bytes: the system's own buffer ran over, so it cannot say what
  // changed.
  changes_ = {};
  if (!ok || bytes == 0) return;
  const auto* base = reinterpret_cast<const BYTE*>(buffer_.data());
  for (DWORD offset = 0;;) {
    const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + offset);
    changes_.Entries.push_back({info->Action, std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t))});
    if (!info->NextEntryOffset) break;
    offset += info->NextEntryOffset;
    if (offset >= bytes) break;
  }
  changes_.Complete = true;
}

void TFileChangeThread::DrainQueued(TFolderChanges& into, bool close) {
  if (!directory_handle_ || !read_event_) return;
  // A read left waiting by the last drain is asked first.
  while ((read_pending_ || IssueRead()) && WaitForSingleObject(read_event_.get(), 0) == WAIT_OBJECT_0) {
    FinishRead(true);
    if (!changes_.Complete) {
      into = {};  // the system could not say what else changed
      break;
    }
    if (into.Complete)
      into.Entries.insert(into.Entries.end(), std::make_move_iterator(changes_.Entries.begin()),
                          std::make_move_iterator(changes_.Entries.end()));
    changes_ = {};
  }
  if (!close) return;
  FinishRead(false);  // the read left waiting is cancelled, the handle closed
  directory_handle_.reset();
}

void TFileChangeThread::Execute() {
  HANDLE handles[3] = {StopEvent(), report_names_ ? read_event_.get() : change_handle_.get(), parent_handle_.get()};
  // Without a notification only a stop request can end the wait.
  DWORD count = Armed() ? (parent_handle_ ? 3 : 2) : 1;
  // An empty folder may be deleted while the handle is open, which under
  // Wine completes only once the handle closes and is told to nobody: while
  // the folder stays empty, the handle of a watcher that reports names is
  // opened anew every kEmptyFolderCycleMs. The wait ends with WAIT_TIMEOUT
  // when the folder is gone then or holds something after all, a report
  // that names nothing.
  const bool cycle = report_names_ && Armed() && FolderIsEmpty(directory_);
  auto wait = [&] {
    for (;;) {
      DWORD w = WaitForMultipleObjects(count, handles, FALSE, cycle ? kEmptyFolderCycleMs : INFINITE);
      if (w != WAIT_TIMEOUT) return w;
      FinishRead(false);
      if (!IssueRead() || !FolderIsEmpty(directory_)) return w;
    }
  };
  DWORD r = wait();
  // A sibling folder came, went or was renamed: the folder is still the one
  // watched, so wait on (the parent's notification is armed again first).
  while (r == WAIT_OBJECT_0 + 2 && identity_ && IdentityOf(directory_) == identity_ &&
         FindNextChangeNotification(parent_handle_.get()))
    r = wait();
  if (r == WAIT_OBJECT_0 || Terminated())
    stopped_by_request_ = true;
  else if (r == WAIT_FAILED)
    wait_failed_ = true;
  // The read's own result when it ended the wait; otherwise it is
  // cancelled, and the report names nothing.
  FinishRead(r == WAIT_OBJECT_0 + 1 && !stopped_by_request_);
  // Anything else (the notification was signalled, or the wait failed) ends
  // the body and is reported.
}

void TFileChangeThread::DoTerminate() {
  change_handle_.reset();
  parent_handle_.reset();
  if (stopped_by_request_ || Terminated()) return;
  TThread::DoTerminate();
}

TFolderWatcher::TFolderWatcher(TFolderWatch watch) : watch_(std::move(watch)), shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
}

TFolderWatcher::~TFolderWatcher() {
  Stop();
  shared_->owner = nullptr;
}

// A watcher on the folder, armed and not started; null when the folder cannot
// be watched now (a never-started watcher may be deleted by its maker).
TFileChangeThread* TFolderWatcher::Arm() {
  std::wstring dir = watch_.Directory ? watch_.Directory() : std::wstring();
  if (dir.empty()) return nullptr;
  directory_ = dir;
  auto watcher = std::make_unique<TFileChangeThread>(dir, watch_.Filter, watch_.WatchSubtree, watch_.WatchOwnEntry,
                                                     watch_.ReportNames);
  if (!watcher->Armed()) return nullptr;
  return watcher.release();
}

void TFolderWatcher::StartArmedWatcher(TFileChangeThread* watcher) {
  watcher->OnTerminate = [shared = shared_](TComponent* sender) {
    if (shared->owner) {
      shared->owner->WatcherTerminate(sender);
    } else if (sender == shared->current) {
      shared->current = nullptr;  // the owner is gone: forget the watcher, refresh nothing
    }
  };
  try {
    watcher->Start();
  } catch (...) {
    delete watcher;
    throw;
  }
  shared_->current = watcher;
}

void TFolderWatcher::StopRetrying() {
  if (retry_timer_) retry_timer_->SetEnabled(false);
}

void TFolderWatcher::StartRetrying() {
  if (!retry_timer_) {
    retry_timer_ = std::make_unique<TTimer>(nullptr, watch_.RetryIntervalMs);
    retry_timer_->OnTimer = [this](TTimer*) { Retry(); };
  }
  if (!retry_timer_->Enabled()) retry_timer_->SetEnabled(true);
}

void TFolderWatcher::Retry() {
  if (shared_->current) {
    StopRetrying();
    return;
  }
  TFileChangeThread* watcher = Arm();
  if (!watcher) return;  // still not there: the next tick tries again
  StopRetrying();
  StartArmedWatcher(watcher);
  // Armed before the views read the folder, so nothing made from now on is
  // missed; whatever came while nobody watched is read now.
  changes_ = {};
  Changed();
}

void TFolderWatcher::Changed() {
  if (OnChange) OnChange();
}

void TFolderWatcher::Start() {
  if (TFileChangeThread* old = shared_->current) {
    // The stopped thread closes its notification, raises nothing and frees
    // itself; nobody waits for it.
    old->Terminate();
    shared_->current = nullptr;
  }
  StopRetrying();
  TFileChangeThread* watcher = Arm();
  if (!watcher) {
    StartRetrying();
    return;
  }
  StartArmedWatcher(watcher);
}

bool TFolderWatcher::Stop(DWORD timeout_ms) {
  StopRetrying();
  if (!shared_->current) return true;
  TFileChangeThread* watcher = shared_->current;
  shared_->current = nullptr;
  // Taken before the request: from then on the thread may free its object.
  UniqueKernelHandle thread = watcher->DuplicateThreadHandle();
  watcher->Terminate();
  if (!thread) return false;
  return TThread::WaitForThread(thread.get(), timeout_ms);
}

void TFolderWatcher::WatcherTerminate(TComponent* sender) {
  if (sender != shared_->current) return;  // replaced or stopped since it fired
  shared_->current = nullptr;              // it frees itself when this returns
  auto* done = static_cast<TFileChangeThread*>(sender);
  if (done->WaitFailed()) {
    // Trying again at once could fail at once, over and over: the timer
    // tries, and raises OnChange when it can watch the folder again.
    StartRetrying();
    return;
  }
  TFolderChanges changes = done->TakeChanges();
  // What the system queued until now joins the report. A folder that is
  // empty then may be deleted, which only the last handle's close
  // completes: the handle goes before a new one is opened, and a change
  // made in between shows as the folder not empty after all (the report
  // then names nothing).
  done->DrainQueued(changes, false);
  const bool emptied = changes.Complete && Emptied(changes, done->Directory());
  if (emptied) done->DrainQueued(changes, true);
  Start();
  if (!emptied)
    done->DrainQueued(changes, true);
  else if (!FolderIsEmpty(done->Directory()))
    changes = {};
  changes_ = std::move(changes);
  Changed();
}

}  // namespace ui
