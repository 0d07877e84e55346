#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/radio.h"
#include "driver/radio_forms.h"

namespace vornik::driver {

// The remote devices of the scripted radio environment, which parts of the core still read
// directly. Times are in milliseconds of the driver's virtual clock, counted from its start.

// What a virtual port connected to a service does with the bytes an application writes.
enum class ServiceBehaviour {
  kEcho,   // sends every byte straight back
  kModem,  // a Hayes modem: AT commands in command mode, echo once connected
  kSink,   // takes everything and answers nothing (a printer)
};

// A service of a scripted device: its record, and what the remote end does with a virtual port's
// bytes.
struct ScenarioService : ServiceRecord {
  ServiceBehaviour behaviour = ServiceBehaviour::kEcho;
};

// A span of virtual time in which a device answers; `until` empty: for ever.
struct RangeWindow {
  std::uint64_t from_ms = 0;
  std::optional<std::uint64_t> until_ms;
};

// How a connection test to the device ends.
enum class TestOutcome {
  kConnected,  // L2CAP or RFCOMM connected
  kFailed,     // C99OC_CONNECT_FAILED with `code`
  kClosed,     // the remote side closes at once
  kSilent,     // no answer at all
};

struct ConnectionTestScript {
  TestOutcome outcome = TestOutcome::kConnected;
  std::uint16_t code = 0;
};

// Link data that the port status reports while a port is connected to the device.
struct LinkScript {
  std::uint8_t level = 2;
  std::uint16_t quality = 255;
  std::uint16_t rssi = 0;
  bool master = true;
};

struct ScenarioDevice {
  BD_ADDR address{};                              // HCI byte order
  std::array<std::uint8_t, 3> class_of_device{};  // least significant byte first
  std::string name;                               // UTF-8; empty: the device has no name
  std::uint8_t page_scan_repetition_mode = 1;
  std::uint8_t page_scan_period_mode = 0;
  std::uint8_t page_scan_mode = 0;
  std::uint16_t clock_offset = 0;
  std::vector<RangeWindow> in_range;        // empty: always in range
  std::uint32_t inquiry_response_ms = 500;  // when, within an inquiry, it answers
  std::uint32_t name_delay_ms = 300;
  std::uint8_t name_status = 0;  // non-zero: the name request fails with this HCI code
  std::uint32_t sdp_delay_ms = 800;
  std::uint16_t sdp_status = 0;  // non-zero: the query ends with this status and no service
  std::vector<ScenarioService> services;
  std::optional<std::string> pin;  // the remote side's PIN; empty: it accepts any PIN
  bool authentication = false;     // the remote side asks for a PIN on every new link
  std::uint32_t connect_delay_ms = 600;
  std::optional<ConnectionTestScript> connection_test;  // empty: decided by the services
  LinkScript link;
};

}  // namespace vornik::driver
