#pragma once

#include <array>
#include <memory>
#include <string>

#include "bluez/bluez_bus.h"
#include "bluez/bluez_radio.h"
#include "bluez/dbus_adapter_client.h"
#include "bluez/dbus_profile_client.h"
#include "bluez/poll_source.h"
#include "bluez/socket_sdp_transports.h"
#include "driver/virtual_clock.h"

namespace vornik::bluez {

// The BlueZ radio with everything it runs on: the system bus, the daemon's adapter and our
// profiles on it, the SDP connections. What kolvo-bluez puts under its driver core. The driver's
// poll() loop serves bus() (its descriptor, events and time-out, then Process) and the sockets()
// besides its own descriptors; the card listener of radio() calls the core's RemoveCard and
// InsertCard. Single-threaded: everything runs on the core's thread.
class BluezStack {
 public:
  // Empty with `*error` set when the system bus cannot be reached, no Bluetooth daemon runs on
  // it, or the daemon has no adapter named `adapter_name` ("hci0"; empty: its first). `clock`
  // outlives the stack.
  static std::unique_ptr<BluezStack> Start(driver::VirtualClock& clock, const std::string& adapter_name,
                                           std::string* error);

  BluezRadio& radio() { return *radio_; }
  BluezBus& bus() { return *bus_; }
  std::array<PollSource*, 2> sockets() { return {sdp_.get(), &radio_->channel_sockets()}; }

 private:
  BluezStack() = default;

  std::unique_ptr<BluezBus> bus_;
  std::unique_ptr<DbusAdapterClient> adapter_;
  std::unique_ptr<DbusProfileClient> profiles_;
  std::unique_ptr<SocketSdpTransports> sdp_;
  std::unique_ptr<BluezRadio> radio_;
};

}  // namespace vornik::bluez
