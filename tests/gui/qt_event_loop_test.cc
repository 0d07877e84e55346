#include "gui/qt_event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace vornik {
namespace {

class QtEventLoopTest : public ::testing::Test {
 protected:
  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
};

TEST_F(QtEventLoopTest, RunsPostsFromOtherThreadsInOrderAndTimersUntilQuit) {
  QtEventLoop loop;
  std::vector<int> got;
  int ticks = 0;
  TimerId repeating = 0;
  // The quit timer starts only after the third tick: a repeating timer that StopTimer failed to
  // stop is due before it, however late a loaded machine runs the loop.
  repeating = loop.StartTimer(Milliseconds(1), true, [&] {
    if (++ticks != 3) return;
    loop.StopTimer(repeating);
    loop.StartTimer(Milliseconds(20), false, [&] { loop.Quit(); });
  });
  std::jthread poster([&] {
    for (int i = 0; i < 50; ++i) loop.Post([&got, i] { got.push_back(i); });
  });
  poster.join();

  QCoreApplication::exec();

  ASSERT_EQ(got.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(loop.IsQuitting());
  EXPECT_FALSE(loop.Post([] {}));
}

TEST_F(QtEventLoopTest, TasksNeverRunAreFreedWithTheLoop) {
  auto owned = std::make_shared<int>(1);
  std::weak_ptr<int> watch = owned;
  {
    QtEventLoop loop;
    ASSERT_TRUE(loop.Post([p = std::move(owned)] { (void)p; }));
  }
  EXPECT_TRUE(watch.expired());
}

TEST_F(QtEventLoopTest, ProcessMessagesRunsWhatIsPending) {
  QtEventLoop loop;
  bool ran = false;
  loop.Post([&] { ran = true; });
  loop.ProcessMessages();
  EXPECT_TRUE(ran);
}

// The wait sleeps until something comes: a post from another thread ends it, and with nothing at
// all its deadline does. It may return for the toolkit's own events too, so a caller goes round
// until its condition holds, but only a few rounds: a wait that polled would go round a hundred.
TEST_F(QtEventLoopTest, WaitingForMessagesSleepsUntilAPostFromAnotherThreadOrTheDeadline) {
  QtEventLoop loop;
  std::atomic<bool> ran = false;
  const Milliseconds start = loop.Now();
  std::jthread poster([&] {
    std::this_thread::sleep_for(Milliseconds(100));
    loop.Post([&] { ran = true; });
  });
  const Milliseconds far = start + Milliseconds(60000);
  int rounds = 0;
  for (; !ran && loop.Now() < far; ++rounds) loop.ProcessMessagesWaiting(far);
  EXPECT_TRUE(ran);
  EXPECT_LT(loop.Now() - start, Milliseconds(30000));
  EXPECT_LE(rounds, 5);

  const Milliseconds near = loop.Now() + Milliseconds(100);
  rounds = 0;
  for (; loop.Now() < near; ++rounds) loop.ProcessMessagesWaiting(near);
  EXPECT_LE(rounds, 5);
}

}  // namespace
}  // namespace vornik
