/*
 * Tests an event loop driven by simulated time. Timers fire in order of due time, with ties in
 * start order; posted tasks run before any later timer; Sleep moves time without running anything;
 * the waiting call moves time only when nothing is pending. It also tests how the loop counts
 * slept time, that a repeating timer stays out of its own nested wait, that posts are refused
 * after Quit, and that RunUntil picks up posts from another thread.
 */
#include "platform/fake_event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vornik {
namespace {

TEST(FakeEventLoopTest, TimersFireInDueOrderAndEqualTimesInStartOrder) {
  FakeEventLoop loop;
  std::vector<std::string> fired;
  loop.StartTimer(Milliseconds(30), false, [&] { fired.push_back("c30"); });
  loop.StartTimer(Milliseconds(10), false, [&] { fired.push_back("a10"); });
  loop.StartTimer(Milliseconds(10), false, [&] { fired.push_back("b10"); });
  // A repeating timer fires at 25 and at 50 within the 60 ms and records the time it sees; its
  // next tick, at 75, is past the end.
  loop.StartTimer(Milliseconds(25), true, [&] { fired.push_back("r25@" + std::to_string(loop.Now().count())); });

  loop.AdvanceBy(Milliseconds(60));

  // a10 and b10 are both due at 10 and keep their start order.
  EXPECT_EQ(fired, (std::vector<std::string>{"a10", "b10", "r25@25", "c30", "r25@50"}));
  EXPECT_EQ(loop.Now(), Milliseconds(60));
}

TEST(FakeEventLoopTest, PostedTasksRunBeforeLaterTimersAndInPostingOrder) {
  FakeEventLoop loop;
  std::vector<int> order;
  // The task this timer posts at 5 runs before the timer due at 6, so a task posted by a timer
  // goes ahead of later timers.
  loop.StartTimer(Milliseconds(5), false, [&] {
    order.push_back(2);
    loop.Post([&] { order.push_back(3); });
  });
  // Posted before any time passes, so these run first and in posting order.
  loop.Post([&] { order.push_back(0); });
  loop.Post([&] { order.push_back(1); });
  loop.StartTimer(Milliseconds(6), false, [&] { order.push_back(4); });

  loop.AdvanceBy(Milliseconds(10));

  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(FakeEventLoopTest, TimerThatStopsItselfOrRestartsFiresAsTold) {
  FakeEventLoop loop;
  int ticks = 0;
  TimerId id = 0;
  // A repeating timer stops itself on its third tick, at 30, and no later tick is counted.
  id = loop.StartTimer(Milliseconds(10), true, [&] {
    if (++ticks == 3) loop.StopTimer(id);
  });
  TimerId restarted = 0;
  int restarts = 0;
  // A one-shot at 7 starts another one-shot, which fires at 14; once both have fired, neither is
  // still held by the loop.
  loop.StartTimer(Milliseconds(7), false, [&] {
    ++restarts;
    restarted = loop.StartTimer(Milliseconds(7), false, [&] { ++restarts; });
  });

  loop.AdvanceBy(Milliseconds(100));

  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(loop.HasTimer(id));
  EXPECT_EQ(restarts, 2);
  EXPECT_FALSE(loop.HasTimer(restarted));
}

TEST(FakeEventLoopTest, SleepMovesTimeWithoutRunningAndProcessMessagesCatchesUp) {
  FakeEventLoop loop;
  int fired = 0;
  const TimerId id = loop.StartTimer(Milliseconds(50), false, [&] { ++fired; });
  // Sleeping 49 ms leaves the timer due at 50 unfired even after messages are processed, with 1 ms
  // left.
  loop.Sleep(Milliseconds(49));
  loop.ProcessMessages();
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(loop.TimeUntil(id), Milliseconds(1));
  // The last millisecond makes it due, and ProcessMessages then runs it.
  loop.Sleep(Milliseconds(1));
  loop.ProcessMessages();
  EXPECT_EQ(fired, 1);
}

TEST(FakeEventLoopTest, WaitingForMessagesMovesTimeOnlyWhenNothingIsPending) {
  // With a task already posted, the wait runs only that task and time stays at 0, so the timer at
  // 30 does not run. With nothing posted, time moves to whichever comes first, the next timer or
  // the deadline.
  const struct {
    const char* what;
    bool posted;
    std::optional<Milliseconds> timer;
    Milliseconds deadline;
    Milliseconds now_after;
    int ran;
  } cases[] = {
      {"a posted task runs at once", true, Milliseconds(30), Milliseconds(100), Milliseconds(0), 1},
      {"time moves on to the next timer", false, Milliseconds(30), Milliseconds(100),
       Milliseconds(30), 1},
      {"or to the deadline before it", false, Milliseconds(300), Milliseconds(100),
       Milliseconds(100), 0},
      {"or to the deadline alone", false, std::nullopt, Milliseconds(100), Milliseconds(100), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEventLoop loop;
    int ran = 0;
    if (c.posted) loop.Post([&] { ++ran; });
    if (c.timer) loop.StartTimer(*c.timer, false, [&] { ++ran; });
    loop.ProcessMessagesWaiting(c.deadline);
    EXPECT_EQ(loop.Now(), c.now_after);
    EXPECT_EQ(ran, c.ran);
    // Waiting for messages is never counted as sleep.
    EXPECT_EQ(loop.Slept(), Milliseconds(0));
  }
}

TEST(FakeEventLoopTest, SleptCountsOnlyTheTimeOfSleep) {
  FakeEventLoop loop;
  loop.Sleep(Milliseconds(49));
  loop.AdvanceBy(Milliseconds(100));
  loop.Sleep(Milliseconds(1));
  // Only the two sleeps, 49 + 1 ms, are counted; Now also includes the 100 ms of AdvanceBy.
  EXPECT_EQ(loop.Slept(), Milliseconds(50));
  EXPECT_EQ(loop.Now(), Milliseconds(150));
}

TEST(FakeEventLoopTest, RepeatingTimerDoesNotFireInsideItsOwnNestedWait) {
  FakeEventLoop loop;
  int depth = 0;
  int max_depth = 0;
  int ticks = 0;
  TimerId id = 0;
  // The first tick at 10 sleeps to 25 and processes messages. The tick due at 20 does not run
  // inside that wait; it runs once after the callback returns, because time is already past 20,
  // and it stops the timer.
  id = loop.StartTimer(Milliseconds(10), true, [&] {
    ++ticks;
    max_depth = std::max(max_depth, ++depth);
    loop.Sleep(Milliseconds(15));
    loop.ProcessMessages();
    --depth;
    if (ticks == 2) loop.StopTimer(id);
  });
  loop.AdvanceBy(Milliseconds(10));
  // The tick missed during the wait comes once afterwards, not inside the wait.
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(max_depth, 1);
  EXPECT_FALSE(loop.HasTimer(id));
}

TEST(FakeEventLoopTest, PostAfterQuitIsRefusedAndFreesWhatTheTaskOwns) {
  FakeEventLoop loop;
  auto owned = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owned;
  loop.Quit();
  // Post returns false and destroys the refused task; watch expiring shows that the shared_ptr
  // moved into the task was released.
  EXPECT_FALSE(loop.Post([p = std::move(owned)] { (void)p; }));
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(loop.IsQuitting());
}

TEST(FakeEventLoopTest, RunUntilWaitsForPostsFromOtherThreads) {
  FakeEventLoop loop;
  std::vector<int> got;
  std::jthread poster([&] {
    // got is touched only by the tasks, which run on the thread calling RunUntil, never by the
    // poster.
    for (int i = 0; i < 100; ++i) loop.Post([&got, i] { got.push_back(i); });
  });
  ASSERT_TRUE(loop.RunUntil([&] { return got.size() == 100; }));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
  // A predicate that never holds makes RunUntil give up and return false after the 20 ms limit.
  EXPECT_FALSE(loop.RunUntil([] { return false; }, Milliseconds(20)));
}

}  // namespace
}  // namespace vornik
