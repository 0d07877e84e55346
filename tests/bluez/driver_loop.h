#pragma once

#include <poll.h>

#include <chrono>
#include <initializer_list>
#include <vector>

#include "bluez/bluez_bus.h"
#include "bluez/poll_source.h"
#include "driver/virtual_clock.h"
#include "platform/eventually.h"

namespace vornik::bluez {

// Turns the driver's loop as kolvo-bluez does, until `done` holds: polls the bus and the sockets
// of `sources`, lets the bus handle what arrived, hands each ready socket to its source, then runs
// the timers of `clock` (when given) due at its present time. False when `done` still does not hold
// after the patience of the tests.
template <typename Predicate>
bool RunLoopUntil(BluezBus& bus, std::initializer_list<PollSource*> sources, driver::VirtualClock* clock,
                  Predicate done) {
  const auto give_up = std::chrono::steady_clock::now() + vornik::testing::kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::vector<pollfd> entries;
    std::vector<PollSource*> owners;
    for (PollSource* source : sources) {
      for (const pollfd& entry : source->PollEntries()) {
        entries.push_back(entry);
        owners.push_back(source);
      }
    }
    entries.push_back({bus.Descriptor(), bus.Events(), 0});
    const int timeout = bus.TimeoutMs();
    ::poll(entries.data(), entries.size(), timeout < 0 || timeout > 20 ? 20 : timeout);
    bus.Process();
    for (std::size_t i = 0; i < owners.size(); ++i) owners[i]->Ready(entries[i]);
    if (clock != nullptr) clock->AdvanceTo(clock->now());
  }
  return true;
}

}  // namespace vornik::bluez
