#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <functional>
#include <string>

namespace vornik::bluez {

// Knows which connection owns the Bluetooth daemon's name (org.bluez) on the bus, and tells when
// that changes: the daemon left (`old_owner` not empty), arrived (`new_owner` not empty), or both
// at once; only the bus itself is believed about it. Calls come on the thread that runs the bus,
// while the watch lives.
class DaemonOwnerWatch {
 public:
  using Changed = std::function<void(const std::string& old_owner, const std::string& new_owner)>;

  // `bus` outlives the watch.
  DaemonOwnerWatch(sdbus::IConnection& bus, Changed changed);

  // The daemon's unique name now; empty while none runs. Already the new one when `changed` hears.
  const std::string& owner() const { return owner_; }
  // Whether `message` (a call or a signal; empty: none) came from the daemon, not from another
  // program on the bus. Match rules do not tell: a signal sent to us directly passes them all.
  bool FromDaemon(const sdbus::Message* message) const;

 private:
  void Heard(sdbus::Message& message);

  Changed changed_;
  std::string owner_;
  sdbus::Slot match_;
};

}  // namespace vornik::bluez
