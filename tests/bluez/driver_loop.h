#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

#include "bluez/bluez_bus.h"
#include "driver/poll_source.h"
#include "driver/virtual_clock.h"
#include "platform/eventually.h"

namespace vornik::bluez {

// The bus as one more source of the loop, as kolvo-bluez's driver serves it.
class BusSource final : public driver::PollSource {
 public:
  explicit BusSource(BluezBus& bus) : bus_(bus) {}
  void AddEntries(std::vector<pollfd>& entries) override {
    bus_.Process();
    entries.push_back({bus_.Descriptor(), bus_.Events(), 0});
  }
  std::optional<int> WaitLimitMs() const override {
    const int timeout = bus_.TimeoutMs();
    return timeout < 0 ? std::nullopt : std::optional<int>(timeout);
  }
  void Ready(const pollfd& /*entry*/) override { bus_.Process(); }

 private:
  BluezBus& bus_;
};

// Turns the driver's loop as the driver shell does, until `done` holds: polls the descriptors of
// `sources`, hands each ready one to its source, then runs the timers of `clock` (when given) due
// at its present time. False when `done` still does not hold after the patience of the tests.
template <typename Predicate>
bool RunSourcesUntil(const std::vector<driver::PollSource*>& sources, driver::VirtualClock* clock, Predicate done) {
  constexpr int kLongestWaitMs = 20;
  const auto give_up = std::chrono::steady_clock::now() + vornik::testing::kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::vector<pollfd> entries;
    std::vector<driver::PollSource*> owners;
    int wait = kLongestWaitMs;
    for (driver::PollSource* source : sources) {
      source->AddEntries(entries);
      owners.resize(entries.size(), source);
      if (const std::optional<int> limit = source->WaitLimitMs(); limit && *limit < wait) wait = *limit;
    }
    ::poll(entries.data(), entries.size(), wait);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].revents != 0) owners[i]->Ready(entries[i]);
    }
    if (clock != nullptr) clock->AdvanceTo(clock->now());
  }
  return true;
}

// The same with the bus served first, then `sources`.
template <typename Predicate>
bool RunLoopUntil(BluezBus& bus, std::initializer_list<driver::PollSource*> sources, driver::VirtualClock* clock,
                  Predicate done) {
  BusSource bus_source(bus);
  std::vector<driver::PollSource*> all = {&bus_source};
  all.insert(all.end(), sources.begin(), sources.end());
  return RunSourcesUntil(all, clock, done);
}

}  // namespace vornik::bluez
