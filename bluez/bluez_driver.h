#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "bluez/bluez_agent.h"
#include "bluez/bluez_bus.h"
#include "bluez/bluez_radio.h"
#include "bluez/dbus_adapter_client.h"
#include "bluez/socket_sdp_transports.h"
#include "driver/driver.h"
#include "driver/driver_context.h"
#include "driver/driver_settings.h"
#include "driver/poll_source.h"
#include "driver/radio_driver.h"

namespace vornik::bluez {

// kolvo-bluez's driver: the core over the daemon's radio, with what the radio needs: the bus
// connection and the SDP connections, served by the shell's poll loop, our agent for the daemon's
// questions, and the daemon's pairings mirrored into the core's link-key store. Single-threaded:
// the shell's thread runs the bus too.
class BluezDriver final : public driver::RadioDriver, public driver::PollSource {
 public:
  // `bus` and `adapter` (made on `bus`) are what the program found its adapter with; `settings`
  // what the driver starts with. `output`, `records` and `keys` outlive the driver.
  BluezDriver(std::unique_ptr<BluezBus> bus, std::unique_ptr<DbusAdapterClient> adapter,
              driver::DriverSettings settings, driver::DriverOutput& output,
              driver::PortRecordSource& records, driver::LinkKeyStore& keys);

  driver::Driver& core() override { return core_; }

  // The system bus hung up: nothing reaches the daemon any more, and the driver has asked the
  // shell to stop.
  bool bus_lost() const { return bus_lost_; }

  // PollSource
  void AddEntries(std::vector<pollfd>& entries) override;
  std::optional<int> WaitLimitMs() const override;
  void Ready(const pollfd& entry) override;

 private:
  void LoseBus();

  std::unique_ptr<BluezBus> bus_;
  std::unique_ptr<DbusAdapterClient> adapter_;
  driver::DriverContext context_;
  SocketSdpTransports sdp_;
  BluezRadio radio_;
  driver::Driver core_;
  BluezAgent agent_;
  bool bus_lost_ = false;
  int bus_fd_ = -1;                   // as added for this wait
  std::optional<int> bus_wait_limit_;  // the bus's own time-out for this wait
};

}  // namespace vornik::bluez
