#pragma once

#include <span>
#include <string>
#include <string_view>

#include "discovery/device_info.h"
#include "link/bd_addr.h"

namespace vornik {

// What the environment and the search cycle ask of the active connections: whether a device is
// connected (a connected device never ages out) and that a device's name is now known.
// User-interface thread only.
class DeviceConnections {
 public:
  virtual ~DeviceConnections() = default;
  virtual bool HasConnectionTo(const BD_ADDR& address) const = 0;
  virtual void UpdateDeviceName(const BD_ADDR& address, std::string_view name) = 0;
};

// The connections of a program without the active-connections table: none.
class NoDeviceConnections final : public DeviceConnections {
 public:
  bool HasConnectionTo(const BD_ADDR& /*address*/) const override { return false; }
  void UpdateDeviceName(const BD_ADDR& /*address*/, std::string_view /*name*/) override {}
};

// How the active connections mark devices in the environment's tree. A connection to a device
// that no inquiry reported adds it (AddOrUpdateDevice with its address). User-interface thread
// only.
class DeviceConnectionMarks {
 public:
  virtual ~DeviceConnectionMarks() = default;
  virtual void AddOrUpdateDevice(const TDeviceInfo& found) = 0;
  // `state` is a connection state (kConnection…, optionally with kConnectionBlinks).
  virtual void SetConnectionState(const BD_ADDR& address, std::uint32_t state) = 0;
  virtual void ClearConnectionState(const BD_ADDR& address) = 0;
  // Clears the state of every device that is not in `connected`.
  virtual void ClearStaleConnectionStates(std::span<const BD_ADDR> connected) = 0;
  // The device's name; empty when not known or not in the list.
  virtual std::string DeviceNameOf(const BD_ADDR& address) const = 0;
};

}  // namespace vornik
