#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "link/bd_addr.h"
#include "sdp/uuid.h"

namespace vornik {

class TServices;
struct TvCOMInfo;

// What the port flows ask of the other subsystems. Each is handed in at construction and
// outlives its user; user-interface thread only.

// Hands one complete C99 message (header included) to the channel; lost without a channel.
using C99Writer = std::function<void(std::span<const std::uint8_t> message)>;

// The active connections: whether the driver reports the port in use.
class OpenPortQuery {
 public:
  virtual ~OpenPortQuery() = default;
  virtual bool IsPortOpen(std::string_view port) const = 0;
};

// The device list: the name it knows for a device, empty when none.
class DeviceNames {
 public:
  virtual ~DeviceNames() = default;
  virtual std::string DeviceNameOf(const BD_ADDR& address) const = 0;
};

// The autostart of local applications on a port; true when a program was started.
class ApplicationStarter {
 public:
  virtual ~ApplicationStarter() = default;
  virtual bool StartApplication(std::string_view port, const Uuid& uuid, bool remote) = 0;
};

// The own-services table, as far as the remote services' flows meet it.
class OwnServiceTable {
 public:
  virtual ~OwnServiceTable() = default;
  virtual void AddOwnService(const TvCOMInfo& record) = 0;
  virtual bool RemoveOwnService(std::string_view port) = 0;
  virtual const TServices& Table() const = 0;
};

}  // namespace vornik
