#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bluez/bluez_agent.h"
#include "bluez/bluez_bus.h"
#include "bluez/bluez_radio.h"
#include "bluez/card_listener.h"
#include "bluez/card_pull.h"
#include "bluez/dbus_adapter_client.h"
#include "bluez/dbus_profile_client.h"
#include "bluez/program_return.h"
#include "bluez/socket_sdp_transports.h"
#include "driver/driver.h"
#include "driver/driver_context.h"
#include "driver/poll_source.h"
#include "driver/radio_driver.h"

namespace vornik::bluez {

// The daemon as kolvo-bluez finds it at start: the system bus, the adapter asked for on it, and
// that adapter's facts.
struct DaemonLink {
  std::unique_ptr<BluezBus> bus;
  std::unique_ptr<DbusAdapterClient> adapter;
  AdapterFacts facts;
};

// Reaches the daemon's adapter `adapter_name` ("hci0"; empty: the daemon's first). Empty, with
// `*error` saying what is missing and what to do, when the system bus cannot be reached, no
// Bluetooth daemon runs on it, the daemon has no such adapter, or it is switched off.
std::optional<DaemonLink> ReachDaemon(const std::string& adapter_name, std::string* error);

// kolvo-bluez's driver: the core over the daemon's radio, with what the radio needs: the bus
// connection, the SDP connections and the channels' sockets, all served by the shell's poll loop;
// our profiles and our agent on the bus; the daemon's pairings mirrored into the core's link-key
// store; an adapter that the daemon removes and adds back, or that is switched off and on, as the
// card pulled out (CardPull: the program that had COM99 open ends) and put back (that program is
// started again, ProgramReturn).
// The core starts with the adapter's alias as its local name and the adapter's own visibility and
// connectability. Single-threaded: the shell's thread runs the bus too.
class BluezDriver final : public driver::RadioDriver, public driver::PollSource, private CardListener {
 public:
  // `output`, `records`, `keys` and `program_return` outlive the driver.
  BluezDriver(DaemonLink link, driver::DriverOutput& output, driver::PortRecordSource& records,
              driver::LinkKeyStore& keys, ProgramReturn& program_return);

  driver::Driver& core() override { return core_; }
  // The radio's context: the core's clock and settings.
  driver::DriverContext& context() { return context_; }

  // The system bus hung up: nothing reaches the daemon any more, and the driver has asked the
  // shell to stop.
  bool bus_lost() const { return bus_lost_; }

  // PollSource: the bus, the SDP connections and the channels.
  void AddEntries(std::vector<pollfd>& entries) override;
  std::optional<int> WaitLimitMs() const override;
  void Ready(const pollfd& entry) override;

 private:
  // CardListener
  void CardRemoved() override;
  void CardInserted() override;
  void LoseBus();

  std::unique_ptr<BluezBus> bus_;
  std::unique_ptr<DbusAdapterClient> adapter_;
  driver::DriverContext context_;
  DbusProfileClient profiles_;
  SocketSdpTransports sdp_;
  BluezRadio radio_;
  driver::Driver core_;
  BluezAgent agent_;
  ProgramReturn& program_return_;
  CardPull pull_;
  bool bus_lost_ = false;
  int bus_fd_ = -1;                    // as added for this wait
  std::optional<int> bus_wait_limit_;  // the bus's own time-out for this wait
};

}  // namespace vornik::bluez
