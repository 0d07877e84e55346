#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vornik {

// A mutex whose waits end at a deadline. std::timed_mutex would do, but its timed lock is
// pthread_mutex_clocklock, which the thread sanitizer of the toolchain we build with does not
// know: it then reports every unlock as one of an unlocked mutex. A flag guarded by a plain mutex
// and a condition variable gives the same behaviour with calls every checker understands.
// Meets Lockable and TimedLockable, so std::unique_lock and std::lock_guard take it.
class BoundedMutex {
 public:
  using Clock = std::chrono::steady_clock;

  void lock() {
    std::unique_lock guard(state_);
    freed_.wait(guard, [this] { return !held_; });
    held_ = true;
  }

  bool try_lock() {
    const std::lock_guard guard(state_);
    if (held_) return false;
    held_ = true;
    return true;
  }

  template <typename Duration>
  bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline) {
    std::unique_lock guard(state_);
    if (!freed_.wait_until(guard, deadline, [this] { return !held_; })) return false;
    held_ = true;
    return true;
  }

  template <typename Rep, typename Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
    return try_lock_until(Clock::now() + wait);
  }

  void unlock() {
    {
      const std::lock_guard guard(state_);
      held_ = false;
    }
    freed_.notify_one();
  }

 private:
  std::mutex state_;
  std::condition_variable freed_;
  bool held_ = false;
};

}  // namespace vornik
