// What the program's flows rely on of an event loop, checked against the fake loop of the tests and
// the Qt loop of the program alike, so that a test on virtual time shows what the program does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "gui/qt_event_loop.h"
#include "platform/eventually.h"
#include "platform/fake_event_loop.h"

namespace vornik {
namespace {

// The fake loop; virtual time passes only as the test runs it, a millisecond at a time, each
// after a short real wait for tasks that other threads post.
struct FakeLoopWorld {
  template <typename Predicate>
  bool RunUntil(Predicate done) {
    while (!loop.RunUntil(done, Milliseconds(1))) {
      if (loop.Now() > testing::kPatience) return false;
      loop.AdvanceBy(Milliseconds(1));
    }
    return true;
  }

  FakeEventLoop loop;
};

// The Qt loop in a QApplication of its own; time is real.
struct QtLoopWorld {
  QtLoopWorld() {
    // Wakes the wait below now and then, so that a broken test ends instead of hanging.
    wake_.start(10);
  }
  // The timers the loop handed to deleteLater go with this world: a QApplication that ends drops
  // its posted events, and the timers of a world before would be leaked in a later one.
  ~QtLoopWorld() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  template <typename Predicate>
  bool RunUntil(Predicate done) {
    const auto give_up = std::chrono::steady_clock::now() + testing::kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
  }

  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  QApplication app_{argc_, argv_};
  QtEventLoop loop;
  QTimer wake_;
};

template <typename World>
class EventLoopContractTest : public ::testing::Test {
 protected:
  World world_;
  EventLoop& loop_ = world_.loop;
};

struct WorldNames {
  template <typename World>
  static std::string GetName(int) {
    return std::is_same_v<World, FakeLoopWorld> ? "FakeLoop" : "QtLoop";
  }
};

using Worlds = ::testing::Types<FakeLoopWorld, QtLoopWorld>;
TYPED_TEST_SUITE(EventLoopContractTest, Worlds, WorldNames);

TYPED_TEST(EventLoopContractTest, PostsRunInPostingOrderBeforeTimersDueLater) {
  EventLoop& loop = this->loop_;
  std::vector<std::string> order;
  loop.StartTimer(Milliseconds(1), false, [&] {
    order.push_back("timer 1 ms");
    loop.Post([&] { order.push_back("posted by the timer"); });
  });
  loop.StartTimer(Milliseconds(200), false, [&] { order.push_back("timer 200 ms"); });
  loop.Post([&] { order.push_back("first post"); });
  loop.Post([&] { order.push_back("second post"); });
  ASSERT_TRUE(this->world_.RunUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first post", "second post", "timer 1 ms",
                                             "posted by the timer", "timer 200 ms"}));
}

TYPED_TEST(EventLoopContractTest, TimersFireInDueOrderAndEqualIntervalsInStartOrder) {
  EventLoop& loop = this->loop_;
  std::vector<std::string> fired;
  loop.StartTimer(Milliseconds(60), false, [&] { fired.push_back("a 60"); });
  loop.StartTimer(Milliseconds(60), false, [&] { fired.push_back("b 60"); });
  loop.StartTimer(Milliseconds(20), false, [&] { fired.push_back("c 20"); });
  const TimerId stopped = loop.StartTimer(Milliseconds(40), false, [&] { fired.push_back("d"); });
  loop.StopTimer(stopped);
  ASSERT_TRUE(this->world_.RunUntil([&] { return fired.size() == 3; }));
  loop.ProcessMessages();
  EXPECT_EQ(fired, (std::vector<std::string>{"c 20", "a 60", "b 60"}));
}

// A repeating timer whose task waits (handling messages) is not fired again inside that wait,
// and the ticks it missed meanwhile come as one, not as a burst.
TYPED_TEST(EventLoopContractTest, NestedWaitDoesNotReenterATimerAndMissedTicksCoalesce) {
  EventLoop& loop = this->loop_;
  int ticks = 0;
  int depth = 0;
  int max_depth = 0;
  loop.StartTimer(Milliseconds(20), true, [&] {
    ++ticks;
    max_depth = std::max(max_depth, ++depth);
    if (ticks == 1) {
      loop.Sleep(Milliseconds(110));
      loop.ProcessMessages();
    }
    --depth;
  });
  ASSERT_TRUE(this->world_.RunUntil([&] { return ticks == 2; }));
  loop.ProcessMessages();
  EXPECT_EQ(ticks, 2) << "the missed ticks came as a burst";
  EXPECT_EQ(max_depth, 1);
}

TYPED_TEST(EventLoopContractTest, TimerMayStopItselfAndStartAnother) {
  EventLoop& loop = this->loop_;
  int ticks = 0;
  bool follower = false;
  TimerId id = 0;
  id = loop.StartTimer(Milliseconds(5), true, [&] {
    if (++ticks < 3) return;
    loop.StopTimer(id);
    loop.StartTimer(Milliseconds(5), false, [&] { follower = true; });
  });
  ASSERT_TRUE(this->world_.RunUntil([&] { return follower; }));
  loop.ProcessMessages();
  EXPECT_EQ(ticks, 3);
}

// A wait for messages runs what is pending without waiting, and wakes for a timer that is due
// before its deadline, long before the deadline.
TYPED_TEST(EventLoopContractTest, WaitingForMessagesEndsWithTheFirstMessage) {
  EventLoop& loop = this->loop_;
  const Milliseconds start = loop.Now();
  const Milliseconds deadline = start + Milliseconds(60000);
  bool posted = false;
  loop.Post([&] { posted = true; });
  loop.ProcessMessagesWaiting(deadline);
  EXPECT_TRUE(posted);

  bool fired = false;
  loop.StartTimer(Milliseconds(20), false, [&] { fired = true; });
  while (!fired && loop.Now() < deadline) loop.ProcessMessagesWaiting(deadline);
  EXPECT_TRUE(fired);
  EXPECT_LT(loop.Now() - start, Milliseconds(30000));
}

TYPED_TEST(EventLoopContractTest, PostsFromAnotherThreadRunInTheirOrder) {
  EventLoop& loop = this->loop_;
  std::vector<int> got;
  std::jthread poster([&] {
    for (int i = 0; i < 100; ++i) loop.Post([&got, i] { got.push_back(i); });
  });
  ASSERT_TRUE(this->world_.RunUntil([&] { return got.size() == 100; }));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
}

TYPED_TEST(EventLoopContractTest, PostAfterQuitIsRefusedAndFreesWhatTheTaskOwns) {
  EventLoop& loop = this->loop_;
  auto owned = std::make_shared<int>(7);
  const std::weak_ptr<int> watch = owned;
  loop.Quit();
  EXPECT_TRUE(loop.IsQuitting());
  EXPECT_FALSE(loop.Post([p = std::move(owned)] { (void)p; }));
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace vornik
