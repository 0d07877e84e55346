#pragma once

#include <poll.h>

#include <chrono>

#include "bluez/bluez_bus.h"
#include "platform/eventually.h"

namespace vornik::bluez {

// Runs the bus as the driver's loop does (wait on its descriptor, then handle what arrived) until
// `done` holds; false when it does not within the tests' patience.
template <typename Predicate>
bool RunBusUntil(BluezBus& bus, Predicate done) {
  constexpr int kLongestWaitMs = 20;
  const auto give_up = std::chrono::steady_clock::now() + testing::kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    pollfd entry{bus.Descriptor(), bus.Events(), 0};
    const int timeout = bus.TimeoutMs();
    ::poll(&entry, 1, timeout < 0 || timeout > kLongestWaitMs ? kLongestWaitMs : timeout);
    bus.Process();
  }
  return true;
}

}  // namespace vornik::bluez
