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
    while (connection_->processPendingRequest()) {
    }
  } catch (const sdbus::Error&) {
    // A broken connection leaves nothing to process; its descriptor reports the hang-up.
  }
}

sdbus::Slot WatchDaemonOwner(sdbus::IConnection& bus,
                             std::function<void(const std::string& old_owner, const std::string& new_owner)> changed) {
  return bus.addMatch(
      "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
      "member='NameOwnerChanged',arg0='org.bluez'",
      [changed = std::move(changed)](sdbus::Message& message) {
        std::string name;
        std::string old_owner;
        std::string new_owner;
        try {
          message >> name >> old_owner >> new_owner;
        } catch (const sdbus::Error&) {
          return;
        }
        if (name == "org.bluez") changed(old_owner, new_owner);
      });
}

}  // namespace vornik::bluez
