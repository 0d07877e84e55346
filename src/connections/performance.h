#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "connections/connections_driver.h"
#include "connections/connected_device_list.h"
#include "connections/port_info.h"
#include "connections/rate_format.h"
#include "connections/vcom_status.h"
#include "platform/event_loop.h"
#include "ports/port_seams.h"
#include "shell/animated_tray_icons.h"
#include "ui/string_grid.h"
#include "ui/timer.h"

namespace vornik {

// The table "Aktive Verbindungen": once a second, while updates run, it asks the driver for the
// status of its virtual ports and shows one row per port in use with device, service, state,
// byte counts and rates; it marks the connected devices in the device list and chooses the tray
// animation from open ports and flowing data.
//
// The grid, driver, device list and tray animation are not owned and outlive the table; the rows
// and the timer are owned. User-interface thread only.
class TPerformance final : public OpenPortQuery {
 public:
  // The filler column's width: a width no screen exceeds, so the filler always reaches the
  // grid's right edge.
  static constexpr int kFillerWidth = 4096;

  TPerformance(StringGrid& grid, EventLoop& loop, ConnectionsDriver& driver,
               ConnectedDeviceList& devices, AnimatedTrayIcons& tray,
               NumberSeparators separators);
  TPerformance(const TPerformance&) = delete;
  TPerformance& operator=(const TPerformance&) = delete;

  void StartUpdates() { timer_.SetEnabled(true); }
  void StopUpdates() { timer_.SetEnabled(false); }
  bool UpdatesRunning() const { return timer_.Enabled(); }

  // While the driver reports the port in use.
  bool IsPortOpen(std::string_view port_name) const override { return RowOfPort(port_name) != -1; }
  bool HasConnectionTo(const BD_ADDR& address) const;
  // A name that arrived for `address`; an empty name changes nothing.
  void UpdateDeviceName(const BD_ADDR& address, std::string_view name);

  // One refresh, as the timer runs it.
  void RefreshTick();

  const std::vector<std::unique_ptr<TPortInfo>>& Rows() const { return rows_; }

 private:
  TPortInfo& AddPortRow(std::uint8_t key);
  bool UpdateRow(TPortInfo& row, const VcomStatusEntry& entry);
  bool UpdateRates(TPortInfo& row, std::uint64_t sent, std::uint64_t received);
  void RemovePortRow(std::uint8_t key);
  // The grid row that shows the port, -1 when none.
  int RowOfPort(std::string_view port_name) const;
  void ChooseTrayAnimation(bool any_open, std::uint64_t total);

  StringGrid& grid_;
  ConnectionsDriver& driver_;
  ConnectedDeviceList& devices_;
  AnimatedTrayIcons& tray_;
  NumberSeparators separators_;
  std::vector<std::unique_ptr<TPortInfo>> rows_;
  int row_count_ = 0;
  std::uint32_t previous_driver_time_ = 0;
  std::uint32_t current_driver_time_ = 0;
  std::uint64_t previous_total_ = 0;
  Timer timer_;
};

// The text of a port state in column 3; empty for a state that has none (the cell keeps its
// text).
std::string StateText(const VcomStatusEntry& entry);

}  // namespace vornik
