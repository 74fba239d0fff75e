// The user-interface timer: ticks arrive on its own thread through the
// message queue, only while enabled, at about the interval; a failing
// handler goes to the error box; a destroyed timer never ticks again.
#include <gtest/gtest.h>

#include <memory>

#include "support/helpers.h"
#include "ui/Errors.h"
#include "ui/Timer.h"

using namespace testsupport;

TEST(Timer, TicksOnItsThreadOnlyWhileEnabled) {
  ui::TTimer timer(nullptr, 50);
  EXPECT_EQ(timer.Interval(), 50u);
  EXPECT_FALSE(timer.Enabled());
  int ticks = 0;
  DWORD thread = 0;
  ui::TTimer* sender = nullptr;
  timer.OnTimer = [&](ui::TTimer* s) {
    ++ticks;
    thread = GetCurrentThreadId();
    sender = s;
  };
  // Time for ticks to come, if they did: none must.
  PumpMessages(200);
  EXPECT_EQ(ticks, 0) << "a new timer waits to be enabled";

  timer.SetEnabled(true);
  ULONGLONG start = GetTickCount64();
  ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }, 3000));
  EXPECT_GE(GetTickCount64() - start, 100u) << "three ticks of 50 ms cannot come sooner";
  EXPECT_EQ(thread, GetCurrentThreadId());
  EXPECT_EQ(sender, &timer);

  timer.SetEnabled(false);
  // A tick already queued is dropped too: it is handled here, if at all.
  PumpMessages(20);
  int stopped_at = ticks;
  // Time for more ticks to come, if they did: none must.
  PumpMessages(250);
  EXPECT_EQ(ticks, stopped_at);

  // A longer interval set while enabled takes effect at once.
  timer.SetInterval(400);
  timer.SetEnabled(true);
  ticks = 0;
  // Time for a tick of the old interval to come, if it did: none must.
  PumpMessages(250);
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(WaitFor([&] { return ticks == 1; }, 2000));
}

TEST(Timer, AFailingHandlerGoesToTheErrorBoxAndTheTimerGoesOn) {
  ErrorCapture errors;
  ui::TTimer timer(nullptr, 30);
  int ticks = 0;
  timer.OnTimer = [&](ui::TTimer*) {
    ++ticks;
    throw ui::Error(L"tick failed");
  };
  timer.SetEnabled(true);
  ASSERT_TRUE(WaitFor([&] { return ticks >= 2; }, 3000));
  timer.SetEnabled(false);
  ASSERT_GE(errors.Messages().size(), 2u);
  EXPECT_EQ(errors.Messages().front(), L"tick failed");
}

TEST(Timer, ADestroyedTimerNeverTicks) {
  int ticks = 0;
  long gui_before = ui::LiveGuiObjects();
  auto timer = std::make_unique<ui::TTimer>(nullptr, 20);
  timer->OnTimer = [&](ui::TTimer*) { ++ticks; };
  timer->SetEnabled(true);
  Sleep(60);  // ticks are due, not yet handled
  timer.reset();
  // Time for the due ticks to come, if they did: none must.
  PumpMessages(200);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(ui::LiveGuiObjects(), gui_before) << "its window went with it";
}
