// The active connections fed with arbitrary status tables from the driver, one refresh each: the
// input is cut into answers, each a 2-byte little-endian length and that many bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "connections/performance.h"
#include "platform/fake_event_loop.h"
#include "shell/tray_icon.h"
#include "ui/string_grid.h"

namespace {

using namespace vornik;

class ScriptedDriver final : public ConnectionsDriver {
 public:
  std::optional<std::vector<std::uint8_t>> ReadPortStatus() override { return answer; }
  bool GetInstallInfo(std::string_view port_name, TvCOMInfo* record) override {
    // Every other port has a remote service's record, the rest none.
    if (port_name.size() % 2 == 0) return false;
    record->ServiceName = "Serial Port";
    record->DeviceDesc = std::string(port_name);
    record->LocalService = false;
    return true;
  }
  std::optional<std::vector<std::uint8_t>> answer;
};

class NullArea final : public NotificationArea {
 public:
  bool Notify(TrayOperation /*operation*/, const TrayIconData& /*data*/) override { return true; }
};

class NamingDevices final : public ConnectedDeviceList {
 public:
  void SetConnectionState(const BD_ADDR& /*address*/, std::uint32_t /*state*/) override {}
  void ClearConnectionState(const BD_ADDR& /*address*/) override {}
  void ClearStaleConnectionStates(std::span<const BD_ADDR> /*connected*/) override {}
  std::string AddOrUpdateDevice(const BD_ADDR& address) override {
    return address[0] % 2 == 0 ? "Handy" : "";
  }
  void RequestRemoteName(const BD_ADDR& /*address*/) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FakeEventLoop loop;
  StringGrid grid("SGPerformance");
  grid.SetColCount(11);
  grid.SetRowCount(3);
  grid.SetFixedRows(2);
  ScriptedDriver driver;
  NamingDevices devices;
  NullArea area;
  TrayIcon icon(area);
  AnimatedTrayIcons tray(loop, icon);
  TPerformance table(grid, loop, driver, devices, tray, NumberSeparators{'.', ','});

  std::span<const std::uint8_t> input(data, size);
  while (input.size() >= 2) {
    const std::size_t length = std::min<std::size_t>(input[0] | (input[1] << 8), input.size() - 2);
    driver.answer.emplace(input.begin() + 2, input.begin() + 2 + static_cast<std::ptrdiff_t>(length));
    input = input.subspan(2 + length);
    table.RefreshTick();
    for (const auto& row : table.Rows()) {
      if (!table.IsPortOpen(row->port_name)) __builtin_trap();
      table.UpdateDeviceName(row->address, "Neu");
    }
  }
  return 0;
}
