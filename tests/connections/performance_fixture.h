#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "connections/connections_driver.h"
#include "connections/connected_device_list.h"
#include "connections/performance.h"
#include "connections/vcom_status_bytes.h"
#include "platform/fake_event_loop.h"
#include "sdp/address.h"
#include "shell/recording_area.h"
#include "ui/string_grid.h"

namespace vornik::testing {

// The driver's status table as the test sets it, and the port records it serves.
class FakeConnectionsDriver final : public ConnectionsDriver {
 public:
  std::optional<std::vector<std::uint8_t>> ReadPortStatus() override {
    ++requests;
    return answer;
  }
  bool GetInstallInfo(std::string_view port_name, TvCOMInfo* record) override {
    const auto it = records.find(std::string(port_name));
    if (it == records.end()) return false;
    *record = it->second;
    return true;
  }

  std::optional<std::vector<std::uint8_t>> answer;
  std::map<std::string, TvCOMInfo> records;
  int requests = 0;
};

// A device list that records what it is told and knows the names the test gives it.
class RecordingDevices final : public ConnectedDeviceList {
 public:
  void SetConnectionState(const BD_ADDR& address, std::uint32_t state) override {
    log.push_back("state " + AddressText(address) + " " + std::to_string(state));
  }
  void ClearConnectionState(const BD_ADDR& address) override {
    log.push_back("clear " + AddressText(address));
  }
  void ClearStaleConnectionStates(std::span<const BD_ADDR> connected) override {
    std::string entry = "stale";
    for (const BD_ADDR& address : connected) entry += " " + AddressText(address);
    log.push_back(entry);
  }
  std::string AddOrUpdateDevice(const BD_ADDR& address) override {
    log.push_back("add " + AddressText(address));
    const auto it = names.find(address);
    return it != names.end() ? it->second : std::string();
  }
  void RequestRemoteName(const BD_ADDR& address) override {
    log.push_back("name? " + AddressText(address));
  }

  std::vector<std::string> log;
  std::map<BD_ADDR, std::string> names;
};

// The grid as the main window's form makes it.
class FormPerformanceGrid : public StringGrid {
 public:
  FormPerformanceGrid() : StringGrid("SGPerformance") {
    SetColCount(11);
    SetRowCount(3);
    SetFixedRows(2);
    SetFixedCols(0);
    SetDefaultColWidth(55);
  }
};

// The table on the form's grid, on the fake loop.
class PerformanceFixture {
 public:

  // Sets the driver's next answer and runs one refresh.
  void Refresh(std::uint32_t driver_time, const std::vector<VcomStatusEntry>& entries) {
    driver.answer = VcomStatusBytes(driver_time, entries);
    table.RefreshTick();
  }
  // The texts of one grid row, columns 0 to 7.
  std::vector<std::string> Row(int r) const {
    std::vector<std::string> texts;
    for (int col = 0; col < 8; ++col) texts.push_back(grid.Cell(col, r));
    return texts;
  }
  TrayImage LastTrayImage() const { return area.calls.back().second.image; }

  FakeEventLoop loop;
  FormPerformanceGrid grid;
  FakeConnectionsDriver driver;
  RecordingDevices devices;
  RecordingArea area;
  TrayIcon icon{area};
  AnimatedTrayIcons tray{loop, icon};
  TPerformance table{grid, loop, driver, devices, tray, NumberSeparators{'.', ','}};
};

}  // namespace vornik::testing
