#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver_settings.h"
#include "driver/radio_forms.h"
#include "driver/scripted_device.h"
#include "sim/ctl_command.h"

namespace vornik::sim {

// The scripted radio environment: the local adapter and the remote devices around it, and the
// timeline. Plain data, filled by ParseScenario; times are in milliseconds of the simulator's
// virtual clock, counted from its start.

using driver::ConnectionTestScript;
using driver::LinkScript;
using driver::RangeWindow;
using driver::ScenarioDevice;
using driver::ScenarioService;
using driver::ServiceBehaviour;
using driver::TestOutcome;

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

}  // namespace vornik::sim
