// A start while the program before it is ending: the ending program has
// given up its place, so the new start becomes the instance at once instead
// of handing its action to a program that is going. In-process on locks of
// a test's own name, and through the real Pathwick.exe under Wine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "app/SingleInstance.h"
#include "support/helpers.h"

using namespace testsupport;

namespace {

const std::wstring kLockName = L"Local\\Pathwick.Test.SecondStart." + std::to_wstring(GetCurrentProcessId());

struct Seen {
  bool other_running = false;
  bool still_ready = false;
};

// A lock made (and gone) on a thread of its own, as in another process: the
// mutex belongs to the thread that takes it.
Seen LockOnOtherThread(const app::InstanceLock* found = nullptr, bool* found_ready = nullptr) {
  Seen seen;
  std::thread([&] {
    app::InstanceLock lock(kLockName, 0);
    seen.other_running = lock.OtherRunning();
    seen.still_ready = lock.OtherStillReady();
    if (found && found_ready) *found_ready = found->OtherStillReady();
  }).join();
  return seen;
}

TEST(InstanceLeaveTest, ALaterLockTakesThePlaceOfOneThatLeft) {
  app::InstanceLock running(kLockName, 0);
  ASSERT_FALSE(running.OtherRunning());
  running.Ready();
  // A start while it runs finds it, ready for hand-overs.
  std::unique_ptr<app::InstanceLock> later;
  Seen before;
  std::thread([&] {
    later = std::make_unique<app::InstanceLock>(kLockName, 0);
    before.other_running = later->OtherRunning();
    before.still_ready = later->OtherStillReady();
  }).join();
  EXPECT_TRUE(before.other_running);
  EXPECT_TRUE(before.still_ready);

  running.Leave();
  // The start that found it sees it gone, and one from now on is the
  // instance itself, while the one that left still holds its handles.
  bool found_ready = true;
  const Seen after = LockOnOtherThread(later.get(), &found_ready);
  EXPECT_FALSE(found_ready) << "the instance found before has left";
  EXPECT_FALSE(after.other_running) << "a start after the leaving is the instance";
  later.reset();
}

// Pathwick told "/exit", and started again at once: the new start is in the
// tray and takes a hand-over, whatever the old one still does.
TEST(SecondStartTest, AStartWhileThePreviousOneEndsIsTheInstance) {
  auto first = std::make_unique<ChildProcess>(PathwickExe());
  ASSERT_TRUE(WaitFor([&] { return first->FindWindowOfClass(L"PathwickTrayIcon") != nullptr; }, 15000));
  ASSERT_TRUE(WaitHandled(first->FindWindowOfClass(L"PathwickTrayIcon")));
  {
    ChildProcess exit(PathwickExe(), L"/exit");
    ASSERT_TRUE(exit.WaitExit(15000));
    EXPECT_EQ(exit.ExitCode(), 0u);
  }
  // Started straight away; the constructor waits for it to be input-idle.
  ChildProcess second(PathwickExe());
  ASSERT_TRUE(second.Running()) << "the second start runs on (it did not hand over to the ending one)";
  HWND tray = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (tray = second.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000));
  ASSERT_TRUE(WaitHandled(tray)) << "it answers";
  EXPECT_EQ(WaitForInputIdle(second.Process(), 10000), 0u);
  NOTIFYICONDATAW probe{};
  probe.cbSize = sizeof probe;
  probe.hWnd = tray;
  EXPECT_TRUE(WaitFor([&] { return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE; }, 10000))
      << "its icon is in the tray";
  EXPECT_TRUE(first->WaitExit(15000)) << "the first one ends";
  {
    ChildProcess settings(PathwickExe(), L"/settings");
    ASSERT_TRUE(settings.WaitExit(15000));
    EXPECT_EQ(settings.ExitCode(), 0u);
  }
  EXPECT_TRUE(WaitFor([&] { return second.FindWindowOfClass(L"PathwickForm", true) != nullptr; }, 10000))
      << "the second start shows the settings window the hand-over asked for";
}

}  // namespace
