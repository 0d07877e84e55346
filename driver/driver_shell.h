#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/cross_thread_calls.h"
#include "driver/driver_output.h"
#include "driver/helper_library_server.h"
#include "driver/open_watcher.h"
#include "driver/poll_source.h"
#include "driver/radio_driver.h"
#include "driver/registry_link_keys.h"
#include "driver/registry_port_records.h"
#include "driver/trace_log.h"
#include "platform/device_control_server.h"
#include "platform/pseudo_terminal.h"
#include "platform/registry.h"
#include "platform/service_state_store.h"

namespace vornik::driver {

struct ShellOptions {
  std::filesystem::path root;
  bool nt_family = true;  // else the Windows 9x family
  BD_ADDR local_address{};  // the adapter whose pairings the link keys are
  // NT family: the system's own ports, written to the registry's device map at the start.
  std::vector<std::string> system_ports;
  double time_scale = 1.0;  // virtual seconds per real second
  std::optional<std::filesystem::path> trace;
};

// Builds a driver program's driver over the shell's ends; called once, by Create, before any I/O.
// `output`, `records` and `keys` outlive what it builds.
using DriverFactory = std::function<std::unique_ptr<RadioDriver>(
    DriverOutput& output, PortRecordSource& records, LinkKeyStore& keys)>;

// A driver program's I/O around its driver core: the COM99 pseudo-terminal, the virtual ports'
// pseudo-terminals, the device-control sockets of the driver's devices and of the program itself,
// the helper library's socket and the driver service's state, all below the root; the registry
// keys the driver's installation leaves. One thread runs the loop (poll over every descriptor, the
// program's poll sources and the core's next timer); the device-control servers' threads hand
// their requests to it.
//
// Destruction removes every link and socket made here, marks the driver service stopped, and then
// ends the program's driver.
class DriverShell final : private DriverOutput {
 public:
  // Empty with `*error` set when something cannot be made.
  static std::unique_ptr<DriverShell> Create(ShellOptions options, const DriverFactory& make_driver,
                                             std::string* error);
  ~DriverShell() override;
  DriverShell(const DriverShell&) = delete;
  DriverShell& operator=(const DriverShell&) = delete;

  // Serves a device-control socket of the program's own, <root>/devices/NAME, until the shell
  // ends: each request runs `handler` on the loop's thread, after the core's clock has moved.
  // False with `*error` set when the socket cannot be made.
  bool ServeDevice(std::string_view name, DeviceControlHandler handler, std::string* error);
  // `source` is served by the loop from now on; it outlives the shell.
  void AddPollSource(PollSource& source) { sources_.push_back(&source); }

  // Runs until `stop_fd` becomes readable (a signalfd of the ending signals) or the driver service
  // is told to stop.
  void Run(int stop_fd);

 private:
  struct Terminal {
    std::unique_ptr<PseudoTerminal> pty;
    std::vector<std::uint8_t> outbox;  // bytes the application has not taken yet
    std::uint64_t key = 0;             // for the open watcher
    unsigned holders = 0;
    bool backlogged = false;  // the port's remote side is held back
  };

  explicit DriverShell(ShellOptions options);
  bool Start(const DriverFactory& make_driver, std::string* error);
  Driver& core() { return driver_->core(); }

  VirtualMs Now() const;
  void Tick();
  // Makes the terminals and devices match what the driver offers now.
  void Sync();
  bool MakeChannel(std::string* error);
  void DropChannel();
  void OnOpenEvents();
  void ReadTerminal(Terminal& terminal, const std::optional<PortName>& port);
  static void Flush(Terminal& terminal);
  // Lets the port's remote side go on once its application has caught up.
  void ReleaseIfDrained(Terminal& terminal, const PortName& port);
  Terminal* PortTerminal(const PortName& port);
  // Runs `handler` for a server's thread on the loop's thread, with the clock moved first.
  DeviceControlHandler OnLoop(DeviceControlHandler handler);
  DeviceControlHandler DriverHandler(DriverDevice device);
  // Ends a device-control server on a thread of its own: its thread may wait for this loop.
  void Retire(std::unique_ptr<DeviceControlServer> server);

  // DriverOutput
  void ToProgram(std::span<const std::uint8_t> message) override;
  void FromProgram(std::span<const std::uint8_t> message) override;
  std::size_t ToPort(const PortName& port, std::span<const std::uint8_t> bytes) override;
  bool PortBacklogged(const PortName& port) const override;
  bool FireCallback(std::uint8_t number, bool open_flag) override;

  ShellOptions options_;
  std::chrono::steady_clock::time_point start_;
  Registry registry_;
  RegistryPortRecords records_;
  RegistryLinkKeys link_keys_;
  std::unique_ptr<RadioDriver> driver_;
  std::unique_ptr<TraceLog> trace_;
  ServiceStateStore services_;
  OpenWatcher watcher_;
  CrossThreadCalls calls_;
  std::vector<PollSource*> sources_;
  std::optional<Terminal> channel_;
  std::map<std::string, Terminal> ports_;             // by port name
  std::uint64_t next_key_ = 1;                        // key 0 is the channel
  std::unique_ptr<DeviceControlServer> channel_ctl_;  // NT family: COM99.ctl
  std::unique_ptr<DeviceControlServer> kolvo_ctl_;    // 9x family
  std::unique_ptr<DeviceControlServer> sarnet_ctl_;   // 9x family
  std::unique_ptr<HelperLibraryServer> library_;      // NT family
  std::vector<std::unique_ptr<DeviceControlServer>> program_devices_;
  std::vector<std::jthread> retiring_;
};

// Names below <root>/devices.
inline constexpr char kHelperLibraryDevice[] = "MIRELAPI.ctl";
inline constexpr char kDriverServiceName[] = "Kolvo";

}  // namespace vornik::driver
