/*
 * Builds the radio's stack in order: connect to the system bus, check that the daemon owns its bus
 * name, open the adapter client and require its facts, then build the profile client, the SDP
 * transports and the radio. Each later part takes references to earlier ones, so this order cannot
 * change. Any failed step sets `*error` and returns null, and the partly built stack is freed with
 * it.
 */
#include "bluez/bluez_stack.h"

#include "bluez/l2cap_socket.h"

namespace vornik::bluez {
namespace {

// Whether the Bluetooth daemon owns its name on the bus.
bool DaemonRuns(sdbus::IConnection& bus) {
  bool owned = false;
  try {
    sdbus::createProxy(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus")
        ->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(std::string("org.bluez"))
        .storeResultsTo(owned);
  } catch (const sdbus::Error&) {
    // A failed NameHasOwner call counts as no daemon.
    return false;
  }
  return owned;
}

}  // namespace

std::unique_ptr<BluezStack> BluezStack::Start(driver::VirtualClock& clock, const std::string& adapter_name,
                                              std::string* error) {
  std::unique_ptr<BluezStack> stack(new BluezStack());
  std::string bus_error;
  stack->bus_ = BluezBus::ConnectToSystemBus(&bus_error);
  if (!stack->bus_) {
    *error = "the system bus cannot be reached: " + bus_error;
    return nullptr;
  }
  if (!DaemonRuns(stack->bus_->connection())) {
    *error = "the Bluetooth daemon (org.bluez) does not run on the system bus";
    return nullptr;
  }
  stack->adapter_ = std::make_unique<DbusAdapterClient>(stack->bus_->connection(), adapter_name);
  // Empty facts mean the daemon has no such adapter.
  if (!stack->adapter_->Facts()) {
    *error = adapter_name.empty() ? "the Bluetooth daemon has no adapter"
                                  : "the Bluetooth daemon has no adapter " + adapter_name;
    return nullptr;
  }
  stack->profiles_ = std::make_unique<DbusProfileClient>(stack->bus_->connection(), *stack->adapter_);
  stack->sdp_ = std::make_unique<SocketSdpTransports>(
      clock, [](const driver::BD_ADDR& address) { return ConnectL2cap(address, kSdpPsm); });
  stack->radio_ = std::make_unique<BluezRadio>(clock, *stack->adapter_, *stack->sdp_, *stack->profiles_);
  return stack;
}

}  // namespace vornik::bluez
