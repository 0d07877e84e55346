#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bluez/absent_radio.h"
#include "bluez/adapter_absence.h"
#include "bluez/bluez_driver.h"
#include "bluez/card_pull.h"
#include "bluez/program_return.h"
#include "bluez/radio_switch.h"
#include "driver/driver.h"
#include "driver/driver_context.h"
#include "driver/poll_source.h"
#include "driver/radio_driver.h"

namespace vornik::bluez {

// kolvo-bluez's driver while it has no adapter to serve: no system bus, no Bluetooth daemon, not
// the adapter asked for, or one switched off. The card is in with a module that does not answer
// (AbsentRadio), so that COM99, the device-control sockets and the registry keys are there and the
// program starts as on any card; its Info page's firmware text says why there is no adapter, and
// once the program has started on COM99 it gets the driver's text message 4 ("Hardware Fehler: Die
// Bluetooth Hardware reagiert nicht mehr.").
//
// Meanwhile it watches: it tries the system bus every kBusRetryMs, follows the daemon's name and
// the adapter's objects and power on the bus, and once the adapter is there and switched on it
// pulls the card (CardPull: the program ends, and comes back with the adapter's card) and asks the
// shell to stop; TakeLink then hands the bus and the adapter to the driver that serves them.
// Single-threaded: the shell's thread runs the bus too.
class AdapterWait final : public driver::RadioDriver, public driver::PollSource {
 public:
  // `output`, `records`, `keys` and `program_return` outlive the driver. `adapter_name`: "hci0";
  // empty: the daemon's first.
  AdapterWait(std::string adapter_name, driver::DriverOutput& output, driver::PortRecordSource& records,
              driver::LinkKeyStore& keys, ProgramReturn& program_return,
              std::filesystem::path rfkill = kRfkillFolder);
  ~AdapterWait() override;

  driver::Driver& core() override { return core_; }
  driver::DriverContext& context() { return context_; }

  // Why there is no adapter now; none once it is there.
  std::optional<Absence> absence() const { return absence_; }
  // Whether the adapter was found and the card pulled: the shell has been asked to stop.
  bool adapter_found() const { return pulled_; }
  // The adapter to serve once found; empty when it went again meanwhile.
  std::optional<DaemonLink> TakeLink();

  // PollSource: the bus, while there is one.
  void AddEntries(std::vector<pollfd>& entries) override;
  std::optional<int> WaitLimitMs() const override;
  void Ready(const pollfd& entry) override;

 private:
  void TryBus();
  void LoseBus();
  // Looks at what is missing now; tells the log and the radio when that changed.
  void LookAgain();
  // Tells a program that has just started on COM99 that the hardware does not answer.
  void TellProgram();

  std::string adapter_name_;
  std::filesystem::path rfkill_;
  driver::DriverContext context_;
  AbsentRadio radio_;
  driver::Driver core_;
  CardPull pull_;
  std::unique_ptr<BluezBus> bus_;
  std::unique_ptr<DbusAdapterClient> adapter_;
  std::optional<Absence> absence_ = Absence::kNoBus;
  bool logged_ = false;
  std::chrono::steady_clock::time_point next_bus_try_{};
  int bus_fd_ = -1;
  std::optional<int> bus_wait_limit_;
  bool channel_was_open_ = false;
  bool program_told_ = false;
  bool pulled_ = false;
};

// How often a missing system bus is tried again, in ms.
inline constexpr int kBusRetryMs = 2000;

}  // namespace vornik::bluez
