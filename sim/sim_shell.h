#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/registry_link_keys.h"
#include "driver/registry_port_records.h"
#include "platform/device_control_server.h"
#include "platform/pseudo_terminal.h"
#include "platform/registry.h"
#include "platform/service_state_store.h"
#include "sim/cross_thread_calls.h"
#include "sim/helper_library_server.h"
#include "sim/open_watcher.h"
#include "sim/scenario.h"
#include "sim/scripted_driver.h"
#include "sim/trace_log.h"

namespace vornik::sim {

struct SimOptions {
  std::filesystem::path root;
  Scenario scenario;
  double time_scale = 1.0;  // virtual seconds per real second
  std::optional<std::filesystem::path> trace;
  bool nt_family = true;  // else the Windows 9x family
};

// The simulator's I/O around the driver core: the COM99 pseudo-terminal, the virtual ports'
// pseudo-terminals, the device-control sockets of the driver's devices and of the simulator
// itself (kolvo-sim.ctl), the helper library's socket and the driver service's state, all below
// the root. One thread runs the loop (poll over every descriptor and the core's next timer); the
// device-control servers' threads hand their requests to it.
//
// The control socket kolvo-sim.ctl is made last: once it answers, everything else is in place.
// Destruction removes every link and socket made here and marks the driver service stopped.
class SimShell final : private driver::DriverOutput {
 public:
  // Empty with `*error` set when something cannot be made.
  static std::unique_ptr<SimShell> Create(SimOptions options, std::string* error);
  ~SimShell() override;
  SimShell(const SimShell&) = delete;
  SimShell& operator=(const SimShell&) = delete;

  // Runs until `stop_fd` becomes readable (a signalfd of the ending signals) or the driver service
  // is told to stop.
  void Run(int stop_fd);

 private:
  struct Terminal {
    std::unique_ptr<PseudoTerminal> pty;
    std::vector<std::uint8_t> outbox;  // bytes the application has not taken yet
    std::uint64_t key = 0;             // for the open watcher
    unsigned holders = 0;
  };

  explicit SimShell(SimOptions options);
  bool Start(std::string* error);

  driver::VirtualMs Now() const;
  void Tick();
  // Makes the terminals and devices match what the driver offers now.
  void Sync();
  bool MakeChannel(std::string* error);
  void DropChannel();
  void OnOpenEvents();
  void ReadTerminal(Terminal& terminal, const std::optional<driver::PortName>& port);
  static void Flush(Terminal& terminal);
  Terminal* PortTerminal(const driver::PortName& port);
  DeviceControlHandler DriverHandler(driver::DriverDevice device);
  DeviceControlReply ControlRequest(std::span<const std::uint8_t> input, std::uint32_t capacity);
  // Ends a device-control server on a thread of its own: its thread may wait for this loop.
  void Retire(std::unique_ptr<DeviceControlServer> server);

  // DriverOutput
  void ToProgram(std::span<const std::uint8_t> message) override;
  void FromProgram(std::span<const std::uint8_t> message) override;
  void ToPort(const driver::PortName& port, std::span<const std::uint8_t> bytes) override;
  bool FireCallback(std::uint8_t number, bool open_flag) override;

  SimOptions options_;
  std::chrono::steady_clock::time_point start_;
  Registry registry_;
  driver::RegistryPortRecords records_;
  driver::RegistryLinkKeys link_keys_;
  std::unique_ptr<ScriptedDriver> driver_;
  std::unique_ptr<TraceLog> trace_;
  ServiceStateStore services_;
  OpenWatcher watcher_;
  CrossThreadCalls calls_;
  std::optional<Terminal> channel_;
  std::map<std::string, Terminal> ports_;             // by port name
  std::uint64_t next_key_ = 1;                        // key 0 is the channel
  std::unique_ptr<DeviceControlServer> channel_ctl_;  // NT family: COM99.ctl
  std::unique_ptr<DeviceControlServer> kolvo_ctl_;    // 9x family
  std::unique_ptr<DeviceControlServer> sarnet_ctl_;   // 9x family
  std::unique_ptr<HelperLibraryServer> library_;      // NT family
  std::unique_ptr<DeviceControlServer> sim_ctl_;
  std::vector<std::jthread> retiring_;
};

// Names below <root>/devices.
inline constexpr char kSimControlDevice[] = "kolvo-sim.ctl";
inline constexpr char kHelperLibraryDevice[] = "MIRELAPI.ctl";
inline constexpr char kDriverServiceName[] = "Kolvo";

}  // namespace vornik::sim
