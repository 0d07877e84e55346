#include "driver/driver_context.h"

#include <algorithm>

namespace vornik::driver {

DriverContext::DriverContext(DriverSettings settings, DriverOutput& output)
    : settings_(std::move(settings)), output_(output) {
  adapter_.name = settings_.name;
  adapter_.security_mode = settings_.security_mode;
  adapter_.pin = settings_.pin;
  adapter_.class_of_device = settings_.class_of_device;
}

void DriverContext::AdvanceTo(VirtualMs now) {
  now_ = std::max(now_, now);
  timers_.RunDue(now_);
}

VirtualTimers::Id DriverContext::After(VirtualMs delay, std::function<void()> task) {
  return timers_.Schedule(now_ + delay, std::move(task));
}

void DriverContext::Send(const C99Message& message) {
  if (adapter_.card_present) output_.ToProgram(message);
}

}  // namespace vornik::driver
