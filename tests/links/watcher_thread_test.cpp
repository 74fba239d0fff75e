// TFileChangeThread and the thread class under it, on fixture folders of the
// test: one change per watcher, reported on the user-interface thread while
// the worker waits; a stop request ends a waiting watcher without a report.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "links/LinksWatcher.h"
#include "support/helpers.h"
#include "ui/Errors.h"
#include "ui/Thread.h"

using namespace testsupport;

namespace {

// What a watcher's OnTerminate saw.
struct Report {
  int calls = 0;
  DWORD thread = 0;
  ui::TComponent* sender = nullptr;
  bool stopped_by_request = true;
  bool handle_closed = false;
};

// Starts a watcher whose handler fills report; returns a handle of its thread
// (the object frees itself).
ui::UniqueKernelHandle StartWatcher(const std::wstring& dir, TNotifyFilter filter, Report& report,
                                    TFileChangeThread** out = nullptr) {
  auto* w = new TFileChangeThread(dir, filter, false);
  w->OnTerminate = [&report](ui::TComponent* sender) {
    auto* t = static_cast<TFileChangeThread*>(sender);
    ++report.calls;
    report.thread = GetCurrentThreadId();
    report.sender = sender;
    report.stopped_by_request = t->StoppedByRequest();
    report.handle_closed = t->ChangeHandle() == INVALID_HANDLE_VALUE;
  };
  if (out) *out = w;
  w->Start();
  return w->DuplicateThreadHandle();
}

void Rewrite(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

}  // namespace

TEST(WatcherFilter, KindsMapToTheirNotifyFlags) {
  struct Case {
    TFileChangeKind kind;
    DWORD flag;
  } cases[] = {
      {TFileChangeKind::FileName, 0x001},   {TFileChangeKind::DirName, 0x002}, {TFileChangeKind::Attributes, 0x004},
      {TFileChangeKind::Size, 0x008},       {TFileChangeKind::LastWrite, 0x010},
      {TFileChangeKind::Security, 0x100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NotifyFlag(c.kind), c.flag) << static_cast<int>(c.kind);
    EXPECT_EQ(TNotifyFilter{c.kind}.Flags(), c.flag);
    EXPECT_EQ(TNotifyFilter{c.kind}.Bits(), 1u << static_cast<unsigned>(c.kind));
  }
  EXPECT_EQ(TNotifyFilter{}.Flags(), 0u);
  EXPECT_EQ(kLinksNotifyFilter.Flags(), 0x1Du);
  EXPECT_FALSE(kLinksNotifyFilter.Contains(TFileChangeKind::DirName));
  EXPECT_FALSE(kLinksNotifyFilter.Contains(TFileChangeKind::Security));
  TNotifyFilter all{TFileChangeKind::FileName, TFileChangeKind::DirName, TFileChangeKind::Attributes,
                    TFileChangeKind::Size,     TFileChangeKind::LastWrite, TFileChangeKind::Security};
  EXPECT_EQ(all.Flags(), 0x11Fu);
}

TEST(WatcherThread, CreationStoresFieldsAndArmsTheNotification) {
  TempDir dir(L"pww");
  auto* w = new TFileChangeThread(dir.Path(), kLinksNotifyFilter, true);
  EXPECT_EQ(w->Directory(), dir.Path());
  EXPECT_TRUE(w->WatchSubtree());
  EXPECT_EQ(w->NotifyFilter().Bits(), kLinksNotifyFilter.Bits());
  EXPECT_FALSE(w->StoppedByRequest());
  EXPECT_TRUE(w->FreeOnTerminate);
  EXPECT_NE(w->ChangeHandle(), INVALID_HANDLE_VALUE);
  delete w;  // never started: the owner may delete it
}

// Each kind of change the links watcher listens for ends its wait and is
// reported once, on the user-interface thread, after the notification closed.
TEST(WatcherThread, EachChangeOfALinkIsReportedOnTheUserInterfaceThread) {
  struct Case {
    const wchar_t* name;
    std::function<void(TempDir&)> change;
  } cases[] = {
      {L"create", [](TempDir& d) { d.MakeFile(L"new.lnk"); }},
      {L"delete", [](TempDir& d) { DeleteFileW((d / L"old.lnk").c_str()); }},
      {L"rename", [](TempDir& d) { MoveFileW((d / L"old.lnk").c_str(), (d / L"renamed.lnk").c_str()); }},
      {L"rewrite", [](TempDir& d) { Rewrite(d / L"old.lnk", "rewritten with more bytes"); }},
      {L"attributes", [](TempDir& d) { SetFileAttributesW((d / L"old.lnk").c_str(), FILE_ATTRIBUTE_READONLY); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir(L"pww");
    dir.MakeFile(L"old.lnk", "x");
    Report report;
    TFileChangeThread* w = nullptr;
    auto thread = StartWatcher(dir.Path(), kLinksNotifyFilter, report, &w);
    ASSERT_TRUE(thread);
    // Time for a report to come with nothing changed, if it did: none must.
    PumpMessages(50);
    EXPECT_EQ(report.calls, 0) << "nothing changed yet";
    c.change(dir);
    ASSERT_TRUE(WaitFor([&] { return report.calls > 0; }));
    EXPECT_EQ(report.calls, 1);
    EXPECT_EQ(report.thread, GetCurrentThreadId());
    EXPECT_EQ(report.sender, w);
    EXPECT_FALSE(report.stopped_by_request);
    EXPECT_TRUE(report.handle_closed);
    EXPECT_TRUE(ui::TThread::WaitForThread(thread.get(), 5000)) << "the watcher ends after its one report";
    SetFileAttributesW((dir / L"old.lnk").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// The notification is armed when the watcher is made, so a change between
// making it and its body's first wait is not lost.
TEST(WatcherThread, ChangeBeforeTheBodyRunsIsStillReported) {
  TempDir dir(L"pww");
  Report report;
  auto* w = new TFileChangeThread(dir.Path(), kLinksNotifyFilter, false);
  w->OnTerminate = [&report](ui::TComponent*) { ++report.calls; };
  dir.MakeFile(L"early.lnk");
  w->Start();
  auto thread = w->DuplicateThreadHandle();
  EXPECT_TRUE(WaitFor([&] { return report.calls == 1; }));
  EXPECT_TRUE(ui::TThread::WaitForThread(thread.get(), 5000));
}

TEST(WatcherThread, ChangesOutsideTheFilterAreNotReported) {
  TempDir dir(L"pww");
  Report report;
  TFileChangeThread* w = nullptr;
  auto thread = StartWatcher(dir.Path(), kLinksNotifyFilter, report, &w);
  // A new subfolder is a folder-name change, which the links filter leaves out.
  dir.MakeDir(L"sub");
  // Time for a report to come, if it did: none must.
  PumpMessages(300);
  EXPECT_EQ(report.calls, 0);
  w->Terminate();
  EXPECT_TRUE(ui::TThread::WaitForThread(thread.get(), 5000));
  EXPECT_EQ(report.calls, 0);
}

// A stop request ends a waiting watcher at once: it raises no handler, and a
// later change of the folder reaches nobody.
TEST(WatcherThread, StoppingAWaitingWatcherRaisesNothingAndEndsTheThread) {
  TempDir dir(L"pww");
  Report report;
  TFileChangeThread* w = nullptr;
  auto thread = StartWatcher(dir.Path(), kLinksNotifyFilter, report, &w);
  // The body reaches its wait (no state shows a thread blocked in a wait).
  PumpMessages(50);
  w->Terminate();
  EXPECT_TRUE(ui::TThread::WaitForThread(thread.get(), 5000));
  dir.MakeFile(L"late.lnk");
  // Time for a report to come, if it did: none must.
  PumpMessages(200);
  EXPECT_EQ(report.calls, 0);
}

// A folder that cannot be watched gives no notification: the watcher reports
// nothing, and still ends when asked.
TEST(WatcherThread, MissingFolderReportsNothingAndStillStops) {
  TempDir dir(L"pww");
  Report report;
  TFileChangeThread* w = nullptr;
  auto thread = StartWatcher(dir / L"missing", kLinksNotifyFilter, report, &w);
  EXPECT_EQ(w->ChangeHandle(), INVALID_HANDLE_VALUE);
  dir.MakeDir(L"missing");
  dir.MakeFile(L"missing\\a.lnk");
  // Time for a report to come, if it did: none must.
  PumpMessages(200);
  EXPECT_EQ(report.calls, 0);
  EXPECT_EQ(WaitForSingleObject(thread.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "still waiting";
  w->Terminate();
  EXPECT_TRUE(ui::TThread::WaitForThread(thread.get(), 5000));
  EXPECT_EQ(report.calls, 0);
}

// The watched folder deleted under the watcher: whatever Wine signals, the
// thread ends or waits quietly, and the process goes on.
TEST(WatcherThread, WatchedFolderDeletedLeavesTheProcessRunning) {
  TempDir dir(L"pww");
  std::wstring sub = dir.MakeDir(L"links");
  dir.MakeFile(L"links\\a.lnk");
  Report report;
  TFileChangeThread* w = nullptr;
  auto thread = StartWatcher(sub, kLinksNotifyFilter, report, &w);
  // Whether the folder itself can go while it is watched is the platform's
  // affair (the 32-bit Wine refuses); the deletion of a.lnk is a file-name
  // change either way.
  RemoveTree(sub);
  EXPECT_TRUE(WaitFor([&] { return report.calls == 1; }));
  EXPECT_TRUE(ui::TThread::WaitForThread(thread.get(), 5000));
  // The notification is closed: nothing holds the folder any more.
  EXPECT_TRUE(RemoveTree(sub));
}

TEST(WatcherThread, AnExceptionOfTheHandlerGoesToTheErrorBox) {
  TempDir dir(L"pww");
  ErrorCapture errors;
  auto* w = new TFileChangeThread(dir.Path(), kLinksNotifyFilter, false);
  w->OnTerminate = [](ui::TComponent*) { throw ui::Error(L"refill failed"); };
  w->Start();
  auto thread = w->DuplicateThreadHandle();
  dir.MakeFile(L"x.lnk");
  ASSERT_TRUE(WaitFor([&] { return !errors.Messages().empty(); }));
  EXPECT_EQ(errors.Messages().front(), L"refill failed");
  EXPECT_TRUE(ui::TThread::WaitForThread(thread.get(), 5000)) << "the worker is released all the same";
}

namespace {

// A thread kept by its owner: it hands one piece of work to the
// user-interface thread and records where it ran.
class HandOverThread : public ui::TThread {
 public:
  std::atomic<DWORD> ran_on{0};
  std::atomic<bool> synchronized{false};
  bool wait_for_stop = false;

 protected:
  void Execute() override {
    synchronized = Synchronize([this] { ran_on = GetCurrentThreadId(); });
    if (wait_for_stop) WaitForSingleObject(StopEvent(), INFINITE);
  }
};

}  // namespace

// Waiting for a thread on the user-interface thread handles its hand-over
// meanwhile instead of deadlocking.
TEST(WatcherThread, WaitingForAThreadRunsItsHandOver) {
  HandOverThread t;
  t.Start();
  auto h = t.DuplicateThreadHandle();
  ASSERT_TRUE(ui::TThread::WaitForThread(h.get(), 5000));
  EXPECT_TRUE(t.synchronized);
  EXPECT_EQ(t.ran_on, GetCurrentThreadId());
}

// Deleting a running thread that is kept by its owner requests its end and
// waits for it.
TEST(WatcherThread, DeletingAKeptThreadStopsAndJoinsIt) {
  auto t = std::make_unique<HandOverThread>();
  t->wait_for_stop = true;
  t->Start();
  auto h = t->DuplicateThreadHandle();
  ASSERT_TRUE(WaitFor([&] { return t->synchronized.load(); }));
  EXPECT_EQ(WaitForSingleObject(h.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  t.reset();
  EXPECT_EQ(WaitForSingleObject(h.get(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
}

// A watcher that also watches its folder's own entry reports the empty folder
// renamed away while it is watched, which its own notification does not.
// (A removed one stays delete-pending while its notification is open, so
// only its contents' going is seen.)
TEST(WatcherThread, FolderEntryWatchReportsAnEmptyFolderRenamedAway) {
  TempDir dir(L"pww");
  std::wstring sub = dir.MakeDir(L"links");
  Report report;
  auto* w = new TFileChangeThread(sub, kLinksNotifyFilter, false, true);
  w->OnTerminate = [&report](ui::TComponent*) { ++report.calls; };
  w->Start();
  auto thread = w->DuplicateThreadHandle();
  // The body reaches its wait (no state shows a thread blocked in a wait).
  PumpMessages(50);
  // The 32-bit Wine refuses to rename a watched folder; where it can move,
  // its move must be reported.
  if (!MoveFileW(sub.c_str(), (dir / L"moved").c_str())) {
    w->Terminate();
    EXPECT_TRUE(ui::TThread::WaitForThread(thread.get(), 5000));
    GTEST_SKIP() << "this platform keeps a watched folder in place";
  }
  EXPECT_TRUE(WaitFor([&] { return report.calls == 1; }, 3000));
  EXPECT_TRUE(ui::TThread::WaitForThread(thread.get(), 5000));
}

// The entry watch sees every subfolder change of the parent. A sibling made,
// renamed and removed leaves the folder as it was: nothing is reported (each
// report re-reads every link), and a change of a link still is.
TEST(WatcherThread, FolderEntryWatchPassesOverSiblingFolders) {
  TempDir dir(L"pww");
  std::wstring sub = dir.MakeDir(L"links");
  Report report;
  auto* w = new TFileChangeThread(sub, kLinksNotifyFilter, false, true);
  w->OnTerminate = [&report](ui::TComponent*) { ++report.calls; };
  w->Start();
  auto thread = w->DuplicateThreadHandle();
  // The body reaches its wait (no state shows a thread blocked in a wait).
  PumpMessages(50);
  std::wstring sibling = dir.MakeDir(L"downloads");
  ASSERT_TRUE(MoveFileW(sibling.c_str(), (dir / L"renamed").c_str()));
  ASSERT_TRUE(RemoveDirectoryW((dir / L"renamed").c_str()));
  // Time for a report to come, if it did: none must.
  PumpMessages(700);
  EXPECT_EQ(report.calls, 0) << "a sibling's change is not the watched folder's";
  dir.MakeFile(L"links\\a.lnk");
  EXPECT_TRUE(WaitFor([&] { return report.calls == 1; }, 3000));
  EXPECT_TRUE(ui::TThread::WaitForThread(thread.get(), 5000));
}
