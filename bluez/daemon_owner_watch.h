#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <functional>
#include <string>

namespace vornik::bluez {

// Tells when the Bluetooth daemon's name (org.bluez) changes its owner on the bus: the daemon
// left (`old_owner` not empty), arrived (`new_owner` not empty), or both at once. Calls come on
// the thread that runs the bus, while the watch lives.
class DaemonOwnerWatch {
 public:
  using Changed = std::function<void(const std::string& old_owner, const std::string& new_owner)>;

  // `bus` outlives the watch.
  DaemonOwnerWatch(sdbus::IConnection& bus, Changed changed);

 private:
  void Heard(sdbus::Message& message) const;

  Changed changed_;
  sdbus::Slot match_;
};

}  // namespace vornik::bluez
