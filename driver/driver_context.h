#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "driver/driver_messages.h"
#include "driver/driver_output.h"
#include "driver/driver_settings.h"
#include "driver/radio_forms.h"
#include "driver/request_failures.h"
#include "driver/scripted_device.h"
#include "driver/virtual_timers.h"

namespace vornik::driver {

// Bits of the adapter's security mode.
inline constexpr std::uint32_t kModeAuthentication = 0x01;
inline constexpr std::uint32_t kModeAuthorization = 0x04;
inline constexpr std::uint32_t kModeNotConnectable = 0x10;

// What the program can change of the adapter, and what the driver keeps about it.
struct AdapterState {
  std::string name;  // UTF-8
  std::uint32_t security_mode = 0;
  std::string pin;  // UTF-8
  std::array<std::uint8_t, 3> class_of_device{};
  bool card_present = true;
  bool setup_done = false;    // START_SETUP arrived
  bool startup_seen = false;  // C99OC_STARTUP arrived
  unsigned searches_finished = 0;
  std::optional<BD_ADDR> device_under_test;  // between INFORM_OF_START and INFORM_OF_END
};

// The state every part of the driver core shares: its settings, the adapter, the virtual clock
// with its timers and the road to the program. Single-threaded, like the whole core.
class DriverContext {
 public:
  DriverContext(DriverSettings settings, std::vector<ScenarioDevice> devices, DriverOutput& output);

  const DriverSettings& settings() const { return settings_; }
  AdapterState& adapter() { return adapter_; }
  const AdapterState& adapter() const { return adapter_; }
  DriverOutput& output() { return output_; }
  VirtualTimers& timers() { return timers_; }
  const VirtualTimers& timers() const { return timers_; }

  RequestFailures& failures() { return failures_; }
  const RequestFailures& failures() const { return failures_; }

  // Virtual seconds per real second: rates given per real second are spread over virtual time.
  double time_scale() const { return time_scale_; }
  void set_time_scale(double scale) { time_scale_ = scale; }

  VirtualMs now() const { return now_; }
  // Moves the clock forward (never back) and runs what fell due.
  void AdvanceTo(VirtualMs now);
  VirtualTimers::Id After(VirtualMs delay, std::function<void()> task);

  // Sends to the program; dropped while the card is out.
  void Send(const C99Message& message);

  const std::vector<ScenarioDevice>& devices() const { return devices_; }
  // The scripted device with this address, or null.
  const ScenarioDevice* FindDevice(const BD_ADDR& address) const;
  // The same, to change what the timeline and the ctl verbs change of it.
  ScenarioDevice* FindDevice(const BD_ADDR& address);
  // The device exists and is in range now.
  bool Reachable(const ScenarioDevice* device) const;

 private:
  DriverSettings settings_;
  std::vector<ScenarioDevice> devices_;
  AdapterState adapter_;
  DriverOutput& output_;
  VirtualTimers timers_;
  RequestFailures failures_;
  double time_scale_ = 1.0;
  VirtualMs now_ = 0;
};

bool InRange(const ScenarioDevice& device, VirtualMs at);

// How long a page to a device that does not answer takes (0x2000 slots of 0.625 ms).
inline constexpr VirtualMs kPageTimeoutMs = 5120;

}  // namespace vornik::driver
