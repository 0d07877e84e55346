/*
 * Decides whether a scripted device answers at a virtual time: always when it has no windows, else
 * when any window [from, until) holds that time.
 */
#include "sim/scenario.h"

#include <algorithm>

namespace vornik::sim {

bool InRange(const ScenarioDevice& device, driver::VirtualMs at) {
  if (device.in_range.empty()) return true;
  return std::any_of(device.in_range.begin(), device.in_range.end(), [at](const RangeWindow& w) {
    return at >= w.from_ms && (!w.until_ms || at < *w.until_ms);
  });
}

}  // namespace vornik::sim
