#include "driver/driver_context.h"

#include <algorithm>

namespace vornik::driver {

DriverContext::DriverContext(DriverSettings settings, std::vector<ScenarioDevice> devices,
                             DriverOutput& output)
    : settings_(std::move(settings)), devices_(std::move(devices)), output_(output) {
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

const ScenarioDevice* DriverContext::FindDevice(const BD_ADDR& address) const {
  for (const ScenarioDevice& device : devices_) {
    if (device.address == address) return &device;
  }
  return nullptr;
}

ScenarioDevice* DriverContext::FindDevice(const BD_ADDR& address) {
  for (ScenarioDevice& device : devices_) {
    if (device.address == address) return &device;
  }
  return nullptr;
}

bool DriverContext::Reachable(const ScenarioDevice* device) const {
  return device != nullptr && InRange(*device, now_);
}

bool InRange(const ScenarioDevice& device, VirtualMs at) {
  if (device.in_range.empty()) return true;
  return std::any_of(device.in_range.begin(), device.in_range.end(), [at](const RangeWindow& w) {
    return at >= w.from_ms && (!w.until_ms || at < *w.until_ms);
  });
}

}  // namespace vornik::driver
