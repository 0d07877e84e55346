#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/bd_addr.h"

namespace vornik {

// One row of the active connections: a port that the driver reports in use. Owned by
// TPerformance. Rates are in bytes per second, newest first.
struct TPortInfo {
  std::uint8_t key = 0;  // PortKey
  std::string port_name;
  std::string service_name;
  std::string device_name;
  bool first_sample = true;
  bool seen = true;
  std::array<double, 3> send_rates{};
  std::array<double, 3> receive_rates{};
  double average_send_rate = 0;
  double average_receive_rate = 0;
  std::uint64_t previous_sent = 0;
  std::uint64_t previous_received = 0;
  BD_ADDR address{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

}  // namespace vornik
