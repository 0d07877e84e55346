#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vornik::driver {

// What the driver package starts with: the adapter's settings until the program changes them, and
// the facts of the stack that no radio reports.
struct DriverSettings {
  std::string name;  // UTF-8
  std::uint32_t security_mode = 0;
  std::string pin;  // UTF-8, at most 16 bytes
  std::array<std::uint8_t, 3> class_of_device{};
  bool hcrp = true;  // the stack supports the Hardcopy Cable Replacement profile
  // How long the driver waits for the program's answer to a PIN or authorization request.
  std::uint64_t request_timeout_ms = 30000;
  // The system's own ports: the port list on Windows 9x, the registry's device map on NT.
  std::vector<std::string> system_ports;
};

}  // namespace vornik::driver
