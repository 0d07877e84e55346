#pragma once

#include <functional>

#include "platform/event_loop.h"

namespace vornik {

// A repeating timer of a form on the event loop. Unlike the form toolkit's timer it starts
// disabled. An interval of 0 never fires. Changing the interval of a running timer starts its
// period anew.
//
// User-interface thread only; `loop` must outlive the timer. on_timer may destroy the timer.
class Timer {
 public:
  explicit Timer(EventLoop& loop, Milliseconds interval = Milliseconds(1000));
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  Milliseconds Interval() const { return interval_; }
  void SetInterval(Milliseconds interval);

  std::function<void()> on_timer;

 private:
  void Restart();

  EventLoop& loop_;
  Milliseconds interval_;
  bool enabled_ = false;
  TimerId id_ = 0;
};

}  // namespace vornik
