// The registry's in-process lock: a wait on it ends at its deadline while another thread holds
// it, and a waiter gets it as soon as it is let go.

#include "platform/bounded_mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace vornik {
namespace {

using namespace std::chrono_literals;

TEST(BoundedMutexTest, AWaitEndsAtItsDeadlineWhileHeldAndSucceedsOnceLetGo) {
  BoundedMutex mutex;
  std::unique_lock held(mutex);
  auto attempt = [&] {
    return std::async(std::launch::async, [&] {
      const std::unique_lock lock(mutex, BoundedMutex::Clock::now() + 20ms);
      return lock.owns_lock();
    });
  };
  EXPECT_FALSE(attempt().get());
  EXPECT_FALSE(mutex.try_lock());

  auto waiter = std::async(std::launch::async, [&] {
    const std::unique_lock lock(mutex, 1h);
    return lock.owns_lock();
  });
  held.unlock();
  EXPECT_TRUE(waiter.get());
  EXPECT_TRUE(attempt().get());
}

TEST(BoundedMutexTest, GuardsDataAcrossThreads) {
  BoundedMutex mutex;
  int count = 0;
  auto add = [&] {
    for (int i = 0; i < 1000; ++i) {
      const std::lock_guard lock(mutex);
      ++count;
    }
  };
  std::thread other(add);
  add();
  other.join();
  EXPECT_EQ(count, 2000);
}

}  // namespace
}  // namespace vornik
