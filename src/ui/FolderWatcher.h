#pragma once
// Watching a folder for changes from a worker thread.
//
// A TFileChangeThread reports one change of a folder and ends. Its change
// notification is armed when the object is made (on the user-interface
// thread), not when the body gets round to it: whoever makes the next watcher
// and only then reads the folder cannot miss a change made in between.
//
// The body waits on the notification and on the thread's stop event together,
// with no timeout: an idle watcher costs no CPU, a stop request is seen at
// once, and a change ends the wait. When the folder cannot be watched (it is
// gone) the body waits for the stop request only. A wait that fails ends the
// body and is reported like a change (WaitFailed tells the two apart).
//
// The termination step closes the notification and, unless the body stopped
// because it was asked to, raises OnTerminate on the user-interface thread
// while the finishing thread waits (TThread). The object frees itself.
//
// TFolderWatcher keeps one such watcher on one folder at a time and raises
// OnChange after each change it sees.
//
// A watcher that reports names reads the folder's changes with
// ReadDirectoryChangesW on a handle of the folder instead, and ends with the
// names and actions the system gave (or with none when its buffer ran over).
// The next watcher opens a handle of its own; the one before it then gives
// what the system queued on its handle meanwhile, so nothing made between
// the two is missed, and closes it (a folder deleted while a handle of it is
// open is removed only when the handle closes, under Wine).

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Handles.h"
#include "ui/Thread.h"
#include "ui/Timer.h"

namespace ui {

// The six change kinds, in the set's member order.
enum class TFileChangeKind : uint8_t { FileName, DirName, Attributes, Size, LastWrite, Security };

// A set of change kinds (one bit per member).
class TNotifyFilter {
 public:
  constexpr TNotifyFilter() = default;
  constexpr TNotifyFilter(std::initializer_list<TFileChangeKind> kinds) {
    for (auto k : kinds) bits_ |= static_cast<uint8_t>(1u << static_cast<unsigned>(k));
  }
  constexpr bool Contains(TFileChangeKind k) const { return bits_ & (1u << static_cast<unsigned>(k)); }
  constexpr uint8_t Bits() const { return bits_; }
  // The FILE_NOTIFY_CHANGE_* flags of the members present, or-ed.
  DWORD Flags() const;

 private:
  uint8_t bits_ = 0;
};

// The change notification flag a kind stands for.
DWORD NotifyFlag(TFileChangeKind kind);

// One entry a folder's change reported: the name (relative to the folder
// watched) and what happened to it (FILE_ACTION_ADDED, _REMOVED, _MODIFIED,
// _RENAMED_OLD_NAME followed by _RENAMED_NEW_NAME).
struct TFileChange {
  DWORD Action = 0;
  std::wstring Name;
  bool operator==(const TFileChange&) const = default;
};

// What a report of a folder's watcher tells of the change. Complete when
// Entries names everything that changed since the last report; else (a
// watcher that reports no names, a buffer that ran over, a folder watched
// anew) whoever shows the folder reads it again as a whole.
struct TFolderChanges {
  bool Complete = false;
  std::vector<TFileChange> Entries;
};

class TFileChangeThread : public TThread {
 public:
  // Stores the values, arms the notification, turns free-on-terminate on. The
  // body runs once Start is called.
  // With watch_own_entry the folder's own entry is watched too (a folder-name
  // change in its parent): a folder removed, renamed or replaced while it is
  // watched is not reported by its own notification. The parent's
  // notification also fires for its other subfolders; those changes leave
  // the folder's identity (volume and file index) as it was and are not
  // reported.
  // With report_names the changes are read with ReadDirectoryChangesW on a
  // handle of the folder opened here, where the first read is issued too.
  TFileChangeThread(const std::wstring& directory, TNotifyFilter notify_filter, bool watch_subtree,
                    bool watch_own_entry = false, bool report_names = false);
  ~TFileChangeThread() override;

  // Whether the folder is watched: a notification, or a read of its
  // changes, is armed.
  bool Armed() const;
  // What the body saw, for a watcher that reports names (else never
  // Complete); taken once, on the user-interface thread.
  TFolderChanges TakeChanges() { return std::move(changes_); }
  // After the body ended, on the user-interface thread: adds to into what
  // the system has queued on the folder's handle since its read (reads
  // that complete at once, until nothing is left); with close the handle
  // goes then (the next watcher is armed by then).
  void DrainQueued(TFolderChanges& into, bool close);

  // Set by the body when it stopped because termination was requested.
  bool StoppedByRequest() const { return stopped_by_request_; }
  // Set by the body when its wait failed instead of seeing a change.
  bool WaitFailed() const { return wait_failed_; }
  const std::wstring& Directory() const { return directory_; }
  bool WatchSubtree() const { return watch_subtree_; }
  TNotifyFilter NotifyFilter() const { return notify_filter_; }
  // The notification handle; INVALID_HANDLE_VALUE when none could be made and
  // after the termination step.
  HANDLE ChangeHandle() const { return change_handle_.get(); }

 protected:
  void Execute() override;
  void DoTerminate() override;

 private:
  std::wstring directory_;
  TNotifyFilter notify_filter_;
  bool watch_subtree_;
  bool stopped_by_request_ = false;
  bool wait_failed_ = false;
  UniqueChangeNotification change_handle_;
  UniqueChangeNotification parent_handle_;
  // The reads of a watcher that reports names: the folder's handle, the
  // read's event, its state and buffer (DWORD-aligned, as the system wants).
  bool report_names_ = false;
  UniqueFile directory_handle_;
  UniqueKernelHandle read_event_;
  OVERLAPPED overlapped_{};
  bool read_pending_ = false;
  std::vector<DWORD> buffer_;
  TFolderChanges changes_;
  bool IssueRead();
  void FinishRead(bool completed);
  // The folder's identity when armed; none when it could not be read.
  struct Identity {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const Identity&) const = default;
  };
  static std::optional<Identity> IdentityOf(const std::wstring& directory);
  std::optional<Identity> identity_;
};

// What a TFolderWatcher watches and how.
struct TFolderWatch {
  // Asked each time a watcher is armed, so a folder that is made again (or
  // moves) is found anew; empty when there is nothing to watch now.
  std::function<std::wstring()> Directory;
  TNotifyFilter Filter;
  bool WatchSubtree = false;
  bool WatchOwnEntry = false;
  // How often a folder that cannot be watched is tried again.
  UINT RetryIntervalMs = 1000;
  // Whether each report names what changed (TFolderWatcher::Changes).
  bool ReportNames = false;
};

// One TFileChangeThread on a folder at a time, each replaced by the next as
// soon as it reports, so the folder is watched for the whole run. Made, used
// and destroyed on the user-interface thread.
class TFolderWatcher {
 public:
  explicit TFolderWatcher(TFolderWatch watch);
  // Stops the watcher (Stop): no OnChange runs from then on.
  virtual ~TFolderWatcher();
  TFolderWatcher(const TFolderWatcher&) = delete;
  TFolderWatcher& operator=(const TFolderWatcher&) = delete;

  // Stops the current watcher, if any, and starts a new one on the folder.
  // When the folder cannot be watched (no folder is named, it is missing, a
  // file has its name, the notification cannot be had) no watcher is left
  // and the folder is tried again on a timer of the user-interface thread
  // every RetryIntervalMs; the first try that can watch it starts the watcher
  // and raises OnChange once.
  void Start();
  // Stops the current watcher, if any, and the retries, and waits (at most
  // timeout_ms) for its thread to end; no handler runs. True when no watcher
  // thread is left running.
  bool Stop(DWORD timeout_ms = 2000);
  // The watcher that currently waits on the folder, or null.
  TFileChangeThread* Current() const { return shared_->current; }
  // True while the folder is being tried again on the timer.
  bool Retrying() const { return retry_timer_ && retry_timer_->Enabled(); }

  // Raised on the user-interface thread after a change of the folder, once
  // the next watcher is armed: whatever it reads of the folder then, a later
  // change is reported again.
  std::function<void()> OnChange;
  // What changed, for the handler of OnChange running now (never Complete
  // without ReportNames).
  const TFolderChanges& Changes() const { return changes_; }
  const std::wstring& Directory() const { return directory_; }

 private:
  // What the threads' hand-overs reach: they hold a copy, so one that arrives
  // after the owner is gone finds owner null and touches nothing else.
  struct Shared {
    TFileChangeThread* current = nullptr;
    TFolderWatcher* owner = nullptr;
  };

  TFileChangeThread* Arm();

  void WatcherTerminate(TComponent* sender);
  void StartArmedWatcher(TFileChangeThread* watcher);
  void Retry();
  void StartRetrying();
  void StopRetrying();
  void Changed();

  TFolderWatch watch_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<TTimer> retry_timer_;  // made on first need
  TFolderChanges changes_;               // of the report being raised
  std::wstring directory_;               // the folder last armed
};

}  // namespace ui
