#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "portrecord/tvcom_info.h"

namespace vornik {

// The driver's side of the active connections: its port status table and the port records it
// serves.
//
// User-interface thread only.
class ConnectionsDriver {
 public:
  virtual ~ConnectionsDriver() = default;

  // The raw GET_VCOM_STATUS answer; empty when the request failed or the driver is not open.
  virtual std::optional<std::vector<std::uint8_t>> ReadPortStatus() = 0;
  // Reads the port's record into `record`; false (and `record` as it was) when that fails.
  virtual bool GetInstallInfo(std::string_view port_name, TvCOMInfo* record) = 0;
};

}  // namespace vornik
