#pragma once
// The links folder watcher.
//
// A TFileChangeThread reports one change of a folder and ends. Its change
// notification is armed when the object is made (on the user-interface
// thread), not when the body gets round to it: whoever makes the next watcher
// and only then reads the folder cannot miss a change made in between.
//
// The body waits on the notification and on the thread's stop event together,
// with no timeout: an idle watcher costs no CPU, a stop request is seen at
// once, and a change ends the wait. When the folder cannot be watched (it is
// gone) the body waits for the stop request only.
//
// The termination step closes the notification and, unless the body stopped
// because it was asked to, raises OnTerminate on the user-interface thread
// while the finishing thread waits (ui::TThread). The object frees itself.
//
// Threads: the worker touches only its own fields and the notification.
// LinksWatcher, the Links page and the Links submenu belong to the
// user-interface thread; LinksWatcherTerminate runs there.

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "ui/handles.h"
#include "ui/thread.h"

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

class TFileChangeThread : public ui::TThread {
 public:
  // Stores the values, arms the notification, turns free-on-terminate on. The
  // body runs once Start is called.
  TFileChangeThread(const std::wstring& directory, TNotifyFilter notify_filter, bool watch_subtree);
  ~TFileChangeThread() override;

  // Set by the body when it stopped because termination was requested.
  bool StoppedByRequest() const { return stopped_by_request_; }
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
  ui::UniqueChangeNotification change_handle_;
};

// The watcher that currently waits on the links folder, or null. Read and
// written on the user-interface thread only.
extern TFileChangeThread* LinksWatcher;

// The filter of the links watcher: file name, attributes, size, last write
// time (0x1D).
inline constexpr TNotifyFilter kLinksNotifyFilter{TFileChangeKind::FileName, TFileChangeKind::Attributes,
                                                  TFileChangeKind::Size, TFileChangeKind::LastWrite};

// Stops the current watcher, if any, and starts a new one on the links folder.
void StartLinksWatcher();
// Stops the current watcher, if any, and waits (at most timeout_ms) for its
// thread to end; no handler runs. True when no watcher thread is left
// running. Used at program end.
bool StopLinksWatcher(DWORD timeout_ms = 2000);
