#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win_error.h"

namespace vornik::driver {

// The registry keys that the driver package's installation leaves, written when missing: the
// record of the driver's own channel COM99 among the port records (the program counts the
// records as the list's subkeys minus that one), the LPT list, and the enumerator key that the
// Windows 2000 records refer to; on the 9x family the channel's record below Enum\BLUETOOTH\COM
// and its driver class key. Existing keys and values are left alone.
WinError InstallDriverKeys(Registry& registry, bool nt_family);

// The system's own ports where the NT family lists them: serial ports as values of
// HARDWARE\DEVICEMAP\SERIALCOMM ("\Device\SerialN" = "COMn"), parallel ports as values of
// HARDWARE\DEVICEMAP\PARALLEL PORTS ("\Device\ParallelN" = "\DosDevices\LPTn"), in the given
// order. Both keys are written afresh, as the system does at each start.
WinError WriteSystemPorts(Registry& registry, const std::vector<std::string>& ports);

}  // namespace vornik::driver
