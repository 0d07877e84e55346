#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "link/bd_addr.h"

namespace vornik {

// What the active connections tell the device list and ask of it. Addresses that the list does
// not know are ignored by the state calls.
//
// User-interface thread only.
class ConnectedDeviceList {
 public:
  virtual ~ConnectedDeviceList() = default;

  // The connection state of a port of the device (VcomState), plus 0x10000 while data flows on a
  // connected port.
  virtual void SetConnectionState(const BD_ADDR& address, std::uint32_t state) = 0;
  // The device's port went away.
  virtual void ClearConnectionState(const BD_ADDR& address) = 0;
  // Every device with a state that is not in `connected` loses it.
  virtual void ClearStaleConnectionStates(std::span<const BD_ADDR> connected) = 0;
  // Lists the device as one with a connection (or updates it) and gives its name, empty when none
  // is known yet.
  virtual std::string AddOrUpdateDevice(const BD_ADDR& address) = 0;
  // Asks the device for its name; the answer comes as a remote name reply.
  virtual void RequestRemoteName(const BD_ADDR& address) = 0;
};

// A program without a device list: nothing is marked and no name is known.
class NoConnectedDeviceList final : public ConnectedDeviceList {
 public:
  void SetConnectionState(const BD_ADDR& /*address*/, std::uint32_t /*state*/) override {}
  void ClearConnectionState(const BD_ADDR& /*address*/) override {}
  void ClearStaleConnectionStates(std::span<const BD_ADDR> /*connected*/) override {}
  std::string AddOrUpdateDevice(const BD_ADDR& /*address*/) override { return {}; }
  void RequestRemoteName(const BD_ADDR& /*address*/) override {}
};

}  // namespace vornik
