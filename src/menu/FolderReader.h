#pragma once
// Folder reads on worker threads, for folder submenus whose folder is slow to
// list (an offline network share, a sleeping drive, a huge folder on a slow
// disk): the menu loop never waits on the shell for longer than WaitMs.
//
// A read runs on a worker thread, in the worker's COM apartment: it makes its
// own object of the folder and walks it there. A folder the caller has
// bound is made from its description (TFolderBinding), without the desktop.ini
// lookup of a second bind; any other folder, or one whose description cannot
// be made, is bound from its absolute identifier list. The walk
// (TFolderChildren) is plain data: relative lists, folder bits and sort keys,
// no interface reference, so the user-interface thread builds the items from
// it with its own IShellFolder of the folder. The worker never touches a menu
// or a window: it hands its end over by a message posted to a hidden window
// of the user-interface thread, and OnFinished runs there.
//
// Limits. Start waits up to WaitMs for the read's end (a wait on its done
// event), and meanwhile makes the sort keys of the names the walk has read
// (TSortKeyHelp, in batches of KeyBatch names; the walk makes whatever is
// left once Start has stopped waiting); a read still going after LimitMs is
// abandoned (a timer of the hidden window) and ends with
// HRESULT_FROM_WIN32(ERROR_TIMEOUT). At most one read per key (the folder
// item's command identifier) runs at a time.
//
// Child folders. A read asked for ShownFolders also answers, on its worker,
// what the folder's first ShownFolders child folders (the ones its submenu
// shows) need of the shell that only the child can tell: their bind, names
// and icons (AnswerShownFolder), for every one that is not a plain folder of
// a file system listing (which the user-interface thread completes from the
// listing alone), and the plain folders' icons when they are not known yet.
// The answers come after the walk's hand-over, one by one
// (TShownFolderAnswers), so a child that hangs holds up no walk, no
// hand-over and no other read: the waiting thread takes what has come by
// its own limit and shows the rest as plain folders.
//
// A read is keyed by its folder item's command identifier and forgotten when
// that item is destroyed, so a later item given the same identifier never
// meets it.
//
// Workers. A worker runs one read at a time. Once its read has ended it waits
// WorkerIdleMs for another (of any folder, for any TFolderReads) before it
// ends: submenus are opened one after another, and a fresh thread costs its
// start, its apartment and a first walk slower than the next ones. A read
// started while every worker is busy (one may be blocked in the shell for
// as long as a share takes to answer) gets a new worker.
//
// Lifetime. Each read is shared, refcounted, by its worker and this object.
// Forget and the destructor abandon reads: an abandoned read's worker drops
// what it read and hands nothing over, and frees the read when it ends. A
// worker blocked in a shell call is never waited for; the process may end
// under it.

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "shell/FolderWalk.h"
#include "ui/Com.h"
#include "ui/Handles.h"

// The answers a worker gives for a read's shown child folders (see above).
// The worker sets what it is to answer during the walk (Ask), then answers
// them after the walk's hand-over (AnswerAll); the user-interface thread
// waits for one answer at a time (Wait). Shared by the worker and the read's
// result.
class TShownFolderAnswers {
 public:
  TShownFolderAnswers() = default;
  ~TShownFolderAnswers();
  TShownFolderAnswers(const TShownFolderAnswers&) = delete;
  TShownFolderAnswers& operator=(const TShownFolderAnswers&) = delete;

  // Worker side, from the read: the worker's object of the folder, and the
  // folder group's places (in the walk's order) of the children to answer,
  // with their relative lists; learn_from, when set, is the absolute list of
  // a plain folder whose icons give the plain folders' icons (the folder
  // read itself, or one of its children).
  void Ask(const ui::ComPtr<IShellFolder>& folder, const ITEMIDLIST* folder_list,
           std::vector<std::pair<size_t, const ITEMIDLIST*>> children, UniquePidl learn_from);
  // Worker side, after the hand-over: asks the shell, one child after
  // another, and lets the object of the folder go. Runs once.
  void AnswerAll();
  // The answer for the child at place of the folder group: waits for it until
  // deadline (GetTickCount64); null when the child is not among those asked
  // or its answer has not come by then.
  const TShownFolderAnswer* Wait(size_t place, ULONGLONG deadline);
  // Waits until deadline for the plain folders' icons, when they are being
  // learnt; whether they are known.
  bool WaitPlainIcons(ULONGLONG deadline);
  // Whether Ask has left anything for AnswerAll.
  bool HasWork();
  // How many children are asked about, for tests.
  size_t Asked() const { return places_.size(); }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  ui::ComPtr<IShellFolder> folder_;  // the worker's, released there
  UniquePidl folder_list_;
  std::vector<size_t> places_;
  std::vector<UniquePidl> lists_;
  UniquePidl learn_from_;
  std::vector<std::unique_ptr<TShownFolderAnswer>> answers_;  // by index in places_
  size_t answered_ = 0;                                       // the first answered_ of places_ are answered
  bool learning_ = false;
  bool ended_ = false;  // AnswerAll is over
};

// What a read is asked to read, borrowed for the read's call.
struct TFolderReadRequest {
  const ITEMIDLIST* Absolute = nullptr;     // the empty list for the desktop
  const TFolderBinding* Binding = nullptr;  // the caller's object of the folder, when described
  DWORD ExtraFlags = 0;
  bool WithFiles = true;
  NameOrder Order = NameOrder::Locale;
  // Where the thread waiting for the read makes sort keys meanwhile.
  TSortKeyHelp* KeyHelp = nullptr;
  // How many of the first child folders are shown, and the icons wanted:
  // what the read answers for them goes to Answers.
  size_t ShownFolders = 0;
  TShownFolderAnswers* Answers = nullptr;
};
// What a read gives: the walk, and the object the worker made of the folder
// described, for a caller that has none yet.
struct TFolderReadResult {
  TFolderChildren Children;
  TFolderBinding Binding;
  // The answers for the shown child folders (see above); null when none
  // were asked for.
  std::shared_ptr<TShownFolderAnswers> Answers;
};
// Reads the folder asked into out, each group sorted in order, on the calling
// thread: S_OK, or the failure of the bind or of the enumeration. Runs on the
// worker, in its apartment.
using TFolderReadFn = std::function<HRESULT(const TFolderReadRequest& request, TFolderReadResult& out)>;
HRESULT ReadFolderChildren(const TFolderReadRequest& request, TFolderReadResult& out);

struct TFolderRead;

class TFolderReads {
 public:
  TFolderReads();  // on the user-interface thread
  ~TFolderReads();
  TFolderReads(const TFolderReads&) = delete;
  TFolderReads& operator=(const TFolderReads&) = delete;

  // The reader the workers run; the real walk unless a test sets another.
  TFolderReadFn Read = ReadFolderChildren;
  DWORD WaitMs = 250;
  DWORD LimitMs = 30000;
  // How long a fill waits for the answers about the shown child folders once
  // the walk has ended.
  DWORD ChildWaitMs = 100;
  // Names to a batch of sort keys that Start makes while it waits.
  size_t KeyBatch = TSortKeyHelp::kBatchSize;
  // Runs on the user-interface thread when a read of key ends (or is
  // abandoned at LimitMs) after Start has stopped waiting for it.
  std::function<void(UINT key)> OnFinished;
  // Runs on the user-interface thread RecheckAfter's ms after its call,
  // unless the read of key has been taken or forgotten meanwhile.
  std::function<void(UINT key)> OnRecheck;

  // Whether a read of key is known (running, or ended and not yet taken).
  bool Has(UINT key) const { return reads_.count(key) != 0; }
  // Whether the read of key has ended (or has been abandoned at LimitMs).
  bool Finished(UINT key) const;
  // Starts a read of request's folder for key, unless one is known, then
  // waits up to WaitMs for it; true when it has ended. The request is copied.
  bool Start(UINT key, const TFolderReadRequest& request);
  // The result of an ended read of key, which is forgotten: S_OK with the
  // walk, or why it failed.
  HRESULT Take(UINT key, TFolderReadResult& out);
  // Has a worker answer what the child folders children (their places in
  // the folder group of a walk, and their relative lists) of the folder
  // absolute need of the shell (AnswerShownFolder), for a fill that lists
  // them without a read of its own (a continuation); the folder is made from
  // binding there, or bound. The lists are copied.
  std::shared_ptr<TShownFolderAnswers> AnswerFolders(const ITEMIDLIST* absolute, const TFolderBinding& binding,
                                                     const std::vector<std::pair<size_t, const ITEMIDLIST*>>& children);
  // Forgets the read of key; a running one is abandoned.
  void Forget(UINT key);
  // The keys of the reads that have ended and wait to be taken.
  std::vector<UINT> EndedKeys() const;
  // Has OnRecheck(key) run once after ms (a timer of the hidden window), for
  // a result that is to be taken soon; a later call replaces the earlier.
  void RecheckAfter(UINT key, DWORD ms);

  // Reads alive (running, or kept here), for tests of what is freed.
  static long Live();
  // How long a worker whose read has ended waits for another before it ends.
  static std::atomic<DWORD> WorkerIdleMs;

 private:
  // Gives read to an idle worker, or to a new one.
  static void Hand(const std::shared_ptr<TFolderRead>& read);
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void Ended(UINT_PTR id, bool timed_out);
  void Recheck(UINT_PTR id);
  void KillTimers(UINT_PTR id);

  ui::UniqueWindow window_;
  int observer_id_ = 0;
  UINT_PTR next_id_ = 1;
  std::map<UINT, std::shared_ptr<TFolderRead>> reads_;
};
