#pragma once

#include "platform/device_control_server.h"
#include "sim/scripted_driver.h"

namespace vornik::sim {

// The simulator's own device below <root>/devices, which `kolvo-sim ctl` talks to. It is made
// last: once it answers, everything else is in place.
inline constexpr char kSimControlDevice[] = "kolvo-sim.ctl";

// Answers the ctl exchanges (kCtlRequestCode) on the simulator's device with `driver`'s verbs.
// `driver` outlives the handler; the handler runs on the driver's thread.
DeviceControlHandler SimControlHandler(ScriptedDriver& driver);

}  // namespace vornik::sim
