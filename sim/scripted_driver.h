#pragma once

#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/driver_context.h"
#include "driver/driver_output.h"
#include "driver/link_key_store.h"
#include "driver/port_record.h"
#include "driver/radio_driver.h"
#include "sim/ctl_command.h"
#include "sim/scenario.h"
#include "sim/scenario_radio.h"

namespace vornik::sim {

// The driver core over the scenario's radio: the scenario's timeline plays on the core's virtual
// clock, and the ctl verbs reach the core and the scripted devices.
class ScriptedDriver final : public driver::RadioDriver {
 public:
  // `output`, `records` and `keys` outlive the driver.
  ScriptedDriver(Scenario scenario, driver::DriverOutput& output, driver::PortRecordSource& records,
                 driver::LinkKeyStore& keys);

  driver::Driver& core() override { return core_; }
  const driver::Driver& core() const { return core_; }

  CtlReply Execute(const CtlCommand& command);

  const ScenarioRadio& radio() const { return radio_; }

 private:
  void ScheduleTimeline();
  CtlReply ExecuteDeviceChange(const CtlCommand& command);
  CtlReply ExecutePortEvent(const CtlCommand& command);
  std::string DescribeState() const;

  std::vector<TimelineEvent> timeline_;
  driver::DriverContext context_;
  ScenarioRadio radio_;
  driver::Driver core_;
  std::vector<std::string> timeline_log_;  // what the timeline's events did, newest last
};

}  // namespace vornik::sim
