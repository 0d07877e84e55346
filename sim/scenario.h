#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver_settings.h"
#include "driver/radio_forms.h"
#include "driver/radio.h"
#include "driver/virtual_timers.h"
#include "sim/ctl_command.h"

namespace vornik::sim {

// The scripted radio environment: the local adapter and the remote devices around it, and the
// timeline. Plain data, filled by ParseScenario; times are in milliseconds of the simulator's
// virtual clock, counted from its start.

// What a virtual port connected to a service does with the bytes an application writes.
enum class ServiceBehaviour {
  kEcho,   // sends every byte straight back
  kModem,  // a Hayes modem: AT commands in command mode, echo once connected
  kSink,   // takes everything and answers nothing (a printer)
};

// A service of a scripted device: its record, and what the remote end does with a virtual port's
// bytes.
struct ScenarioService : driver::ServiceRecord {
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

struct ScenarioDevice {
  driver::BD_ADDR address{};                      // HCI byte order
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
  driver::LinkQuality link;  // what the port status reports while a port is connected to it
};

// The local adapter: its own facts and the settings the driver starts with.
struct ScenarioAdapter : driver::DriverSettings {
  driver::BD_ADDR address{};
  std::string revision;                    // answer of the vendor revision command
  std::string firmware;                    // answer of READ_FIRMWARE_VESION
  std::array<std::uint8_t, 8> features{};  // LMP feature bytes
};

// One event of the timeline: at a point of virtual time, what a ctl verb would do.
struct TimelineEvent {
  std::uint64_t at_ms = 0;
  std::vector<std::string> words;  // the verb and its arguments, for the state report
  CtlCommand command;
};

struct Scenario {
  ScenarioAdapter adapter;
  std::vector<ScenarioDevice> devices;
  std::vector<TimelineEvent> timeline;  // in the order of the file; equal times keep it
};

// The device answers at `at` ms of the virtual clock.
bool InRange(const ScenarioDevice& device, driver::VirtualMs at);

}  // namespace vornik::sim
