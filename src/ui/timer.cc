/*
 * Wraps a repeating event-loop timer. Each change of the enabled state or the interval goes
 * through Restart, which stops any running loop timer and starts a fresh one only while enabled
 * with a positive interval. An id_ of 0 means no loop timer is running.
 */
#include "ui/timer.h"

#include "ui/signal.h"

namespace vornik {

Timer::Timer(EventLoop& loop, Milliseconds interval) : loop_(loop), interval_(interval) {}

Timer::~Timer() {
  if (id_ != 0) loop_.StopTimer(id_);
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void Timer::SetInterval(Milliseconds interval) {
  if (interval == interval_) return;
  interval_ = interval;
  Restart();
}

void Timer::Restart() {
  if (id_ != 0) loop_.StopTimer(id_);
  id_ = 0;
  if (!enabled_ || interval_ <= Milliseconds(0)) return;
  // The loop callback holds `this`, which is why the destructor stops the loop timer.
  id_ = loop_.StartTimer(interval_, true, [this] { Fire(on_timer); });
}

}  // namespace vornik
