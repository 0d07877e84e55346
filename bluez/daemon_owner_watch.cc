#include "bluez/daemon_owner_watch.h"

namespace vornik::bluez {
namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kBus = "org.freedesktop.DBus";

}  // namespace

DaemonOwnerWatch::DaemonOwnerWatch(sdbus::IConnection& bus, Changed changed) : changed_(std::move(changed)) {
  match_ = bus.addMatch(
      std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                  "member='NameOwnerChanged',arg0='") +
          kService + "'",
      [this](sdbus::Message& message) { Heard(message); });
  try {
    sdbus::createProxy(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus")
        ->callMethod("GetNameOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(std::string(kService))
        .storeResultsTo(owner_);
  } catch (const sdbus::Error&) {
    owner_.clear();  // no daemon yet
  }
}

bool DaemonOwnerWatch::FromDaemon(const sdbus::Message* message) const {
  return message != nullptr && !owner_.empty() && message->getSender() == owner_;
}

void DaemonOwnerWatch::Heard(sdbus::Message& message) {
  // The match rule names the bus as sender, but any program may send us the same signal directly.
  if (message.getSender() != kBus) return;
  std::string name;
  std::string old_owner;
  std::string new_owner;
  try {
    message >> name >> old_owner >> new_owner;
  } catch (const sdbus::Error&) {
    return;
  }
  if (name != kService) return;
  owner_ = new_owner;
  changed_(old_owner, new_owner);
}

}  // namespace vornik::bluez
