#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <poll.h>

#include <memory>
#include <optional>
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

  // What one turn of the owner's loop waits for.
  struct Wait {
    pollfd entry;
    std::optional<int> limit_ms;  // none: no deadline of the connection's own
  };
  // Handles what has arrived (sdbus-c++ may hold messages it has read already, which the
  // descriptor would not report) and tells what to wait for next; none when the connection broke.
  std::optional<Wait> NextWait();

 private:
  explicit BluezBus(std::unique_ptr<sdbus::IConnection> connection)
      : connection_(std::move(connection)) {}

  std::unique_ptr<sdbus::IConnection> connection_;
};

}  // namespace vornik::bluez
