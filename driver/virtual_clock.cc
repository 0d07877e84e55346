/*
 * Moves virtual time forward and schedules timers relative to the current virtual time.
 */
#include "driver/virtual_clock.h"

#include <algorithm>
#include <utility>

namespace vornik::driver {

void VirtualClock::AdvanceTo(VirtualMs now) {
  // An earlier time leaves the clock where it is, but timers due at the current time still run.
  now_ = std::max(now_, now);
  timers_.RunDue(now_);
}

VirtualTimers::Id VirtualClock::After(VirtualMs delay, std::function<void()> task) {
  // The delay counts from the current time, not from any time passed to AdvanceTo.
  return timers_.Schedule(now_ + delay, std::move(task));
}

}  // namespace vornik::driver
