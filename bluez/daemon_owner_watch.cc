#include "bluez/daemon_owner_watch.h"

namespace vornik::bluez {
namespace {

constexpr const char* kService = "org.bluez";

}  // namespace

DaemonOwnerWatch::DaemonOwnerWatch(sdbus::IConnection& bus, Changed changed) : changed_(std::move(changed)) {
  match_ = bus.addMatch(
      std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                  "member='NameOwnerChanged',arg0='") +
          kService + "'",
      [this](sdbus::Message& message) { Heard(message); });
}

void DaemonOwnerWatch::Heard(sdbus::Message& message) const {
  std::string name;
  std::string old_owner;
  std::string new_owner;
  try {
    message >> name >> old_owner >> new_owner;
  } catch (const sdbus::Error&) {
    return;
  }
  if (name == kService) changed_(old_owner, new_owner);
}

}  // namespace vornik::bluez
