#pragma once

#include <functional>

#include "driver/virtual_timers.h"

namespace vornik::driver {

// The driver's virtual clock and its timers: the shell moves it, the core and its radio schedule
// on it. Single-threaded, like the whole core.
class VirtualClock {
 public:
  VirtualTimers& timers() { return timers_; }
  const VirtualTimers& timers() const { return timers_; }

  // Virtual seconds per real second: rates given per real second are spread over virtual time.
  double time_scale() const { return time_scale_; }
  void set_time_scale(double scale) { time_scale_ = scale; }

  VirtualMs now() const { return now_; }
  // Moves the clock forward (never back) and runs what fell due.
  void AdvanceTo(VirtualMs now);
  VirtualTimers::Id After(VirtualMs delay, std::function<void()> task);

 private:
  VirtualTimers timers_;
  double time_scale_ = 1.0;
  VirtualMs now_ = 0;
};

}  // namespace vornik::driver
