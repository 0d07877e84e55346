#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <functional>
#include <memory>
#include <string>

namespace vornik::bluez {

// The connection to the system bus (DBUS_SYSTEM_BUS_ADDRESS when set), run by its owner's poll()
// loop instead of a thread of sdbus-c++'s own: the owner polls Descriptor() for Events() at most
// TimeoutMs() long and then calls Process(), so that every signal and reply is handled on the
// owner's thread. Single-threaded.
class BluezBus {
 public:
  // Empty with `*error` set when the bus cannot be reached.
  static std::unique_ptr<BluezBus> ConnectToSystemBus(std::string* error);

  sdbus::IConnection& connection() { return *connection_; }

  int Descriptor() const;
  short Events() const;
  // -1: no deadline of the connection's own.
  int TimeoutMs() const;
  // Handles every message that has arrived, until none is left.
  void Process();

 private:
  explicit BluezBus(std::unique_ptr<sdbus::IConnection> connection)
      : connection_(std::move(connection)) {}

  std::unique_ptr<sdbus::IConnection> connection_;
};

// Calls `changed(old_owner, new_owner)` on the bus's thread whenever the Bluetooth daemon's name
// (org.bluez) changes hands: an empty old owner is a daemon that arrived, an empty new one a daemon
// that left, two unique names a daemon that another took over from. The watch lasts as long as
// the slot.
sdbus::Slot WatchDaemonOwner(sdbus::IConnection& bus,
                             std::function<void(const std::string& old_owner, const std::string& new_owner)> changed);

}  // namespace vornik::bluez
