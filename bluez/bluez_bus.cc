/*
 * Lets an outside poll() loop drive an sdbus-c++ system bus connection. NextWait first handles
 * pending messages, then reports the connection's descriptor, events and timeout. Process is
 * called once that descriptor is ready. A failed connect or a broken connection turns into empty
 * results rather than exceptions.
 */
#include "bluez/bluez_bus.h"

namespace vornik::bluez {

std::unique_ptr<BluezBus> BluezBus::ConnectToSystemBus(std::string* error) {
  try {
    return std::unique_ptr<BluezBus>(new BluezBus(sdbus::createSystemBusConnection()));
  } catch (const sdbus::Error& failure) {
    *error = failure.getMessage();
    return nullptr;
  }
}

int BluezBus::Descriptor() const { return connection_->getEventLoopPollData().fd; }

short BluezBus::Events() const { return connection_->getEventLoopPollData().events; }

int BluezBus::TimeoutMs() const { return connection_->getEventLoopPollData().getPollTimeout(); }

void BluezBus::Process() {
  try {
    // processPendingRequest returns false when nothing is left, which ends the loop.
    while (connection_->processPendingRequest()) {
    }
  } catch (const sdbus::Error&) {
    // A broken connection leaves nothing to process; its descriptor reports the hang-up.
  }
}

std::optional<BluezBus::Wait> BluezBus::NextWait() {
  Process();
  try {
    const int timeout = TimeoutMs();
    // A negative timeout means no deadline and becomes none; revents starts at 0 for poll to fill.
    return Wait{{Descriptor(), Events(), 0}, timeout >= 0 ? std::optional<int>(timeout) : std::nullopt};
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
}

}  // namespace vornik::bluez
