/*
 * Tests a named event that one object creates under a test root and that anyone can signal by
 * name. Signals fail while no creator exists, and repeated signals before a wait count once.
 * Cancel ends a wait or makes the next one return at once, and another process can signal. A name
 * taken by a plain file or one containing a slash is refused. Each test has its own TempRoot, so
 * names never meet between tests.
 */
#include "platform/named_event.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "os_test_support.h"
#include "platform/blocked_thread.h"
#include "platform/process_spawn.h"
#include "platform/root_dir.h"

namespace vornik {
namespace {

constexpr const char* kName = "Vornik Show Event";

class NamedEventTest : public ::testing::Test {
 protected:
  // Records a test failure together with the error code when creation fails. Callers still check
  // for null before use.
  std::unique_ptr<NamedEvent> Make() {
    std::uint32_t error = 0;
    std::unique_ptr<NamedEvent> event = NamedEvent::Create(root_.path(), kName, &error);
    EXPECT_NE(event, nullptr) << error;
    return event;
  }

  testing::TempRoot root_;
};

TEST_F(NamedEventTest, SignalWithoutWaitingSideDoesNothing) {
  EXPECT_FALSE(NamedEvent::Signal(root_.path(), kName));
  // Signal must fail again once the created event has been destroyed.
  Make().reset();
  EXPECT_FALSE(NamedEvent::Signal(root_.path(), kName)) << "the waiting side has gone";
}

TEST_F(NamedEventTest, SignalsBeforeAWaitSetTheEventOnce) {
  std::unique_ptr<NamedEvent> event = Make();
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(NamedEvent::Signal(root_.path(), kName));
  ASSERT_TRUE(NamedEvent::Signal(root_.path(), kName));

  // Two signals leave one pending wake-up. The first Wait consumes it, so the second Wait ends
  // only because of Cancel.
  EXPECT_EQ(event->Wait(), NamedEvent::WaitResult::kSignaled);
  event->Cancel();
  EXPECT_EQ(event->Wait(), NamedEvent::WaitResult::kCancelled) << "the event was reset";
}

TEST_F(NamedEventTest, CancelEndsAWaitingWait) {
  std::unique_ptr<NamedEvent> event = Make();
  ASSERT_NE(event, nullptr);
  std::promise<pid_t> started;
  std::future<pid_t> waiter = started.get_future();
  std::future<NamedEvent::WaitResult> waiting = std::async(std::launch::async, [&] {
    started.set_value(testing::ThisThreadId());
    return event->Wait();
  });
  // Blocks until the worker reports its thread id, so IsBlocked watches the thread that actually
  // calls Wait.
  const pid_t tid = waiter.get();
  // Cancel comes only once the waiter is seen blocked, so this covers a wait in progress rather
  // than a cancel that precedes it.
  ASSERT_TRUE(testing::Eventually([&] { return testing::IsBlocked(tid); }));
  event->Cancel();
  EXPECT_EQ(waiting.get(), NamedEvent::WaitResult::kCancelled);
}

TEST_F(NamedEventTest, AnotherProcessWakesTheWaiter) {
  std::unique_ptr<NamedEvent> event = Make();
  ASSERT_NE(event, nullptr);
  std::future<NamedEvent::WaitResult> waiting =
      std::async(std::launch::async, [&] { return event->Wait(); });
  const std::filesystem::path out = root_.path() / "signal.out";
  // The helper's signal verb writes 1 or 0 in one step (write, then rename), so AwaitFile never
  // sees half a result.
  ASSERT_EQ(SpawnProcess(std::vector<std::string>{VORNIK_PLATFORM_TEST_HELPER, "signal",
                                                  root_.path().native(), kName, out.native()}),
            kErrorSuccess);
  EXPECT_EQ(testing::AwaitFile(out), "1");
  EXPECT_EQ(waiting.get(), NamedEvent::WaitResult::kSignaled);
}

TEST_F(NamedEventTest, NameOfSomethingElseIsNoEvent) {
  const std::filesystem::path path = RunPath(root_.path(), kName);
  std::filesystem::create_directories(path.parent_path());
  // An ordinary file where the event would live must make Create report kErrorInvalidHandle and
  // Signal fail, leaving the four bytes untouched.
  std::ofstream(path) << "data";

  std::uint32_t error = 0;
  EXPECT_EQ(NamedEvent::Create(root_.path(), kName, &error), nullptr);
  EXPECT_EQ(error, kErrorInvalidHandle);
  EXPECT_FALSE(NamedEvent::Signal(root_.path(), kName));
  EXPECT_EQ(std::filesystem::file_size(path), 4u) << "the file is left as it was";
}

TEST_F(NamedEventTest, NamesWithASlashAreRefused) {
  std::uint32_t error = 0;
  EXPECT_EQ(NamedEvent::Create(root_.path(), "Vornik/Show", &error), nullptr);
  EXPECT_EQ(error, kErrorInvalidParameter);
  // Signal also refuses a name climbing to the parent folder, not only Create refusing one with a
  // slash.
  EXPECT_FALSE(NamedEvent::Signal(root_.path(), "../Show"));
}

}  // namespace
}  // namespace vornik
