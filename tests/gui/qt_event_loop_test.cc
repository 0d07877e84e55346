#include "gui/qt_event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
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

}  // namespace
}  // namespace vornik
