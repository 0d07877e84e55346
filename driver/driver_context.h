#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "driver/driver_messages.h"
#include "driver/driver_output.h"
#include "driver/driver_settings.h"
#include "driver/radio_forms.h"
#include "driver/request_failures.h"
#include "driver/virtual_clock.h"

namespace vornik::driver {

// Bits of the adapter's security mode.
inline constexpr std::uint32_t kModeAuthentication = 0x01;
inline constexpr std::uint32_t kModeEncryption = 0x02;
inline constexpr std::uint32_t kModeAuthorization = 0x04;
inline constexpr std::uint32_t kModeNotDiscoverable = 0x08;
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
class DriverContext : public VirtualClock {
 public:
  DriverContext(DriverSettings settings, DriverOutput& output);

  const DriverSettings& settings() const { return settings_; }
  AdapterState& adapter() { return adapter_; }
  const AdapterState& adapter() const { return adapter_; }
  DriverOutput& output() { return output_; }
  RequestFailures& failures() { return failures_; }
  const RequestFailures& failures() const { return failures_; }

  // Sends to the program; dropped while the card is out.
  void Send(const C99Message& message);

 private:
  DriverSettings settings_;
  AdapterState adapter_;
  DriverOutput& output_;
  RequestFailures failures_;
};

}  // namespace vornik::driver
