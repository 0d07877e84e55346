// One refresh of the active connections with 60 ports in use and data flowing on each: the
// status table parsed, every row's cells and rates updated, the tray animation chosen.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "connections/performance.h"
#include "platform/fake_event_loop.h"
#include "shell/tray_icon.h"
#include "ui/string_grid.h"

namespace vornik {
namespace {

constexpr int kPorts = 60;

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The driver's table for 60 connected ports whose counters and clock move on by one second of
// traffic at each request.
class FlowingDriver final : public ConnectionsDriver {
 public:
  FlowingDriver() : answer_(8 + 32 * kPorts) {
    Put32(answer_, 0, kPorts);
    for (int i = 0; i < kPorts; ++i) {
      const std::size_t entry = 8 + 32 * static_cast<std::size_t>(i);
      answer_[entry + 2] = static_cast<std::uint8_t>(i + 1);  // COM1 … COM60
      answer_[entry + 4] = 2;                                // connected
      for (int b = 0; b < 6; ++b) answer_[entry + 16 + b] = static_cast<std::uint8_t>(i + b + 1);
      answer_[entry + 22] = 2;
    }
  }
  std::optional<std::vector<std::uint8_t>> ReadPortStatus() override {
    ++second_;
    Put32(answer_, 4, second_ * 1000);
    for (int i = 0; i < kPorts; ++i) {
      const std::size_t entry = 8 + 32 * static_cast<std::size_t>(i);
      Put32(answer_, entry + 8, second_ * 4096);
      Put32(answer_, entry + 12, second_ * 2048);
    }
    return answer_;
  }
  bool GetInstallInfo(std::string_view /*port_name*/, TvCOMInfo* record) override {
    record->ServiceName = "Serial Port";
    return true;
  }

 private:
  std::vector<std::uint8_t> answer_;
  std::uint32_t second_ = 0;
};

class NullArea final : public NotificationArea {
 public:
  bool Notify(TrayOperation /*operation*/, const TrayIconData& /*data*/) override { return true; }
};

class NamedDevices final : public ConnectedDeviceList {
 public:
  void SetConnectionState(const BD_ADDR& /*address*/, std::uint32_t /*state*/) override {}
  void ClearConnectionState(const BD_ADDR& /*address*/) override {}
  void ClearStaleConnectionStates(std::span<const BD_ADDR> /*connected*/) override {}
  std::string AddOrUpdateDevice(const BD_ADDR& /*address*/) override { return "Handy"; }
  void RequestRemoteName(const BD_ADDR& /*address*/) override {}
};

void BM_RefreshSixtyFlowingPorts(benchmark::State& state) {
  FakeEventLoop loop;
  StringGrid grid("SGPerformance");
  grid.SetColCount(11);
  grid.SetRowCount(3);
  grid.SetFixedRows(2);
  FlowingDriver driver;
  NamedDevices devices;
  NullArea area;
  TrayIcon icon(area);
  AnimatedTrayIcons tray(loop, icon);
  TPerformance table(grid, loop, driver, devices, tray, NumberSeparators{'.', ','});
  table.RefreshTick();  // the rows are made once
  for (auto _ : state) table.RefreshTick();
  if (table.Rows().size() != kPorts) state.SkipWithError("the rows were not made");
}
BENCHMARK(BM_RefreshSixtyFlowingPorts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vornik

BENCHMARK_MAIN();
