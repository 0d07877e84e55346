#include "platform/fake_event_loop.h"

#include <algorithm>
#include <chrono>

namespace vornik {

bool FakeEventLoop::Post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (quitting_) return false;
    posted_.push_back(std::move(task));
  }
  posted_cv_.notify_all();
  return true;
}

TimerId FakeEventLoop::StartTimer(Milliseconds interval, bool repeating, Task task) {
  const TimerId id = next_id_++;
  timers_.emplace(id, Timer{now_ + interval, interval, repeating, std::move(task)});
  return id;
}

void FakeEventLoop::StopTimer(TimerId id) { timers_.erase(id); }

void FakeEventLoop::Quit() {
  std::lock_guard lock(mutex_);
  quitting_ = true;
}

bool FakeEventLoop::IsQuitting() const {
  std::lock_guard lock(mutex_);
  return quitting_;
}

Milliseconds FakeEventLoop::TimeUntil(TimerId id) const {
  const auto it = timers_.find(id);
  return it == timers_.end() ? Milliseconds(0) : std::max(Milliseconds(0), it->second.due - now_);
}

std::size_t FakeEventLoop::PendingTasks() const {
  std::lock_guard lock(mutex_);
  return posted_.size();
}

bool FakeEventLoop::RunOnePosted() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (posted_.empty()) return false;
    task = std::move(posted_.front());
    posted_.pop_front();
  }
  task();
  return true;
}

bool FakeEventLoop::RunOneDueTimer() {
  // The earliest due timer; std::map keeps ids ascending, so ties go to the older timer. A
  // repeating timer whose task is running (its task moved out) does not fire inside itself.
  auto next = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    const Timer& t = it->second;
    if (t.task && t.due <= now_ && (next == timers_.end() || t.due < next->second.due)) next = it;
  }
  if (next == timers_.end()) return false;
  const TimerId id = next->first;
  // The task may stop or start timers, its own included: run it detached from the map.
  Task task = std::move(next->second.task);
  if (next->second.repeating) {
    // Missed ticks coalesce into one, as with Windows' and Qt's timers.
    next->second.due = now_ + std::max(next->second.interval, Milliseconds(1));
  } else {
    timers_.erase(next);
  }
  task();
  if (const auto it = timers_.find(id); it != timers_.end()) it->second.task = std::move(task);
  return true;
}

int FakeEventLoop::RunUntilIdle() {
  int ran = 0;
  while (RunOnePosted() || RunOneDueTimer()) ++ran;
  return ran;
}

void FakeEventLoop::ProcessMessagesWaiting(Milliseconds deadline) {
  if (RunUntilIdle() > 0) return;
  Milliseconds next = deadline;
  for (const auto& [id, timer] : timers_) {
    if (timer.task) next = std::min(next, timer.due);
  }
  now_ = std::max(now_, next);
  RunUntilIdle();
}

void FakeEventLoop::AdvanceBy(Milliseconds duration) {
  const Milliseconds end = now_ + duration;
  RunUntilIdle();
  while (true) {
    auto next_due = end;
    for (const auto& [id, timer] : timers_) {
      if (timer.task) next_due = std::min(next_due, timer.due);
    }
    now_ = std::max(now_, next_due);
    RunUntilIdle();
    if (now_ >= end) break;
  }
}

bool FakeEventLoop::WaitForPost(Milliseconds real_timeout) {
  std::unique_lock lock(mutex_);
  return posted_cv_.wait_for(lock, real_timeout, [this] { return !posted_.empty(); });
}

}  // namespace vornik
