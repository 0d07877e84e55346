#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/event_loop.h"

namespace vornik {

// A deterministic event loop for tests. Time is virtual: it moves only through Sleep and
// AdvanceBy, so a 300 s pause costs no real time. Timers fire in order of their due time, equal
// times in order of starting. Other threads may Post; everything else belongs to the test's thread.
class FakeEventLoop final : public EventLoop {
 public:
  bool Post(Task task) override;
  TimerId StartTimer(Milliseconds interval, bool repeating, Task task) override;
  void StopTimer(TimerId id) override;
  Milliseconds Now() const override { return now_; }
  void Sleep(Milliseconds duration) override {
    now_ += duration;
    slept_ += duration;
  }
  void ProcessMessages() override { RunUntilIdle(); }
  // With nothing pending, virtual time moves on to the next timer or to `deadline`, whichever
  // comes first; tasks other threads post meanwhile are not waited for.
  void ProcessMessagesWaiting(Milliseconds deadline) override;
  void Quit() override;
  bool IsQuitting() const override;

  // Runs posted tasks and due timers until none is left; returns how many ran.
  int RunUntilIdle();
  // Moves virtual time forward by `duration`, stopping at every timer due on the way.
  void AdvanceBy(Milliseconds duration);
  // Waits in real time (for posts from other threads) until `done` holds after running what
  // arrived, or until `real_timeout` passes; returns `done()`.
  template <typename Predicate>
  bool RunUntil(Predicate done, Milliseconds real_timeout = Milliseconds(5000));

  // Virtual time that passed in Sleep, in all.
  Milliseconds Slept() const { return slept_; }
  bool HasTimer(TimerId id) const { return timers_.contains(id); }
  // Virtual time left until the timer fires; zero for an unknown timer.
  Milliseconds TimeUntil(TimerId id) const;
  std::size_t PendingTasks() const;

 private:
  struct Timer {
    Milliseconds due;
    Milliseconds interval;
    bool repeating;
    Task task;
  };

  bool RunOnePosted();
  bool RunOneDueTimer();
  bool WaitForPost(Milliseconds real_timeout);

  mutable std::mutex mutex_;  // guards posted_ and quitting_: Post comes from any thread
  std::condition_variable posted_cv_;
  std::deque<Task> posted_;
  bool quitting_ = false;

  Milliseconds now_{0};
  Milliseconds slept_{0};
  TimerId next_id_ = 1;
  std::map<TimerId, Timer> timers_;
};

template <typename Predicate>
bool FakeEventLoop::RunUntil(Predicate done, Milliseconds real_timeout) {
  RunUntilIdle();
  while (!done()) {
    if (!WaitForPost(real_timeout)) return done();
    RunUntilIdle();
  }
  return true;
}

}  // namespace vornik
