/*
 * Drives Timer through a FakeEventLoop whose AdvanceBy moves time by hand, so tick counts are
 * exact. A timer fires only while enabled, and SetInterval starts a fresh period from the moment
 * it is called. A zero interval stops ticks, and a handler may disable or even destroy its own
 * timer without a later tick reaching it.
 */
#include "ui/timer.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/fake_event_loop.h"

namespace vornik {
namespace {

TEST(TimerTest, TicksOnlyWhileEnabledAndANewIntervalStartsThePeriodAnew) {
  FakeEventLoop loop;
  Timer timer(loop, Milliseconds(500));
  int ticks = 0;
  timer.on_timer = [&] { ++ticks; };
  // The timer starts disabled, so a full second passes without a tick.
  loop.AdvanceBy(Milliseconds(1000));
  EXPECT_EQ(ticks, 0);

  timer.SetEnabled(true);
  loop.AdvanceBy(Milliseconds(1000));
  EXPECT_EQ(ticks, 2);

  loop.AdvanceBy(Milliseconds(400));
  // After 400 ms of a 500 ms period, the new 300 ms interval counts from now: the tick comes at
  // 300 ms, not 100 ms later.
  timer.SetInterval(Milliseconds(300));
  loop.AdvanceBy(Milliseconds(299));
  EXPECT_EQ(ticks, 2);
  loop.AdvanceBy(Milliseconds(1));
  EXPECT_EQ(ticks, 3);

  timer.SetInterval(Milliseconds(0));
  loop.AdvanceBy(Milliseconds(5000));
  EXPECT_EQ(ticks, 3);
}

TEST(TimerTest, AHandlerMayDisableOrDestroyItsTimer) {
  FakeEventLoop loop;
  auto timer = std::make_unique<Timer>(loop, Milliseconds(1));
  int ticks = 0;
  timer->on_timer = [&] {
    // Resetting the unique_ptr inside the handler destroys the timer mid-callback; the count
    // staying at 2 over 10 ms shows no later tick reaches the freed object.
    if (++ticks == 2) timer.reset();
  };
  timer->SetEnabled(true);
  loop.AdvanceBy(Milliseconds(10));
  EXPECT_EQ(ticks, 2);

  Timer once(loop, Milliseconds(1));
  once.on_timer = [&] { once.SetEnabled(false); };
  once.SetEnabled(true);
  loop.AdvanceBy(Milliseconds(10));
  EXPECT_FALSE(once.Enabled());
}

TEST(TimerTest, DestroyingTheTimerStopsIt) {
  FakeEventLoop loop;
  int ticks = 0;
  {
    Timer timer(loop, Milliseconds(10));
    timer.on_timer = [&] { ++ticks; };
    timer.SetEnabled(true);
  }
  // The timer was destroyed while enabled, so advancing the loop afterwards must produce no tick.
  loop.AdvanceBy(Milliseconds(100));
  EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace vornik
