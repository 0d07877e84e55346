#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bluez/radio_switch.h"

namespace vornik::bluez {

// What `kolvo-bluez --check` looks at: the root the driver would serve, the adapter asked for
// ("hci1"; empty: the daemon's first), and where the kernel lists its radio switches.
struct CheckPlaces {
  std::filesystem::path root;
  std::string adapter;
  std::filesystem::path rfkill = kRfkillFolder;
};

// One line of the finding, in plain words; `fault` when it keeps a session from working.
struct CheckLine {
  bool fault = false;
  std::string text;
};

struct SetupFindings {
  std::vector<CheckLine> lines;
  // A session would work: the bus, the daemon and a powered, unblocked adapter are there, and the
  // daemon takes our agent and profiles.
  bool session_would_work() const;
};

// Looks at the system bus (DBUS_SYSTEM_BUS_ADDRESS when set), the Bluetooth daemon and its
// version, every adapter with its address, power and radio switch, whether the daemon takes an
// agent and a profile of ours (each withdrawn at once), and whether a driver already serves the
// root. Changes nothing that lasts. Blocks while the daemon answers.
SetupFindings CheckSetup(const CheckPlaces& places);

}  // namespace vornik::bluez
