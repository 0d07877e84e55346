#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "connections/connected_device_list.h"
#include "discovery/device_connections.h"
#include "link/bd_addr.h"

namespace vornik {

class C99Sender;
class TEnvironment;
class TPerformance;

// The active connections and the environment's device list meeting each other: the connections
// mark their devices in the tree and ask names of devices no search has named, and the tree and
// the search cycle ask which devices are connected. The two are made one after the other, so both
// sides are connected once they exist; until then the bridge marks nothing and knows of no
// connection.
//
// User-interface thread only; the environment, the table and the sender outlive the bridge once
// connected.
class DeviceListBridge final : public ConnectedDeviceList, public DeviceConnections {
 public:
  void Connect(TEnvironment& environment, TPerformance& performance, const C99Sender& sender);

  // ConnectedDeviceList.
  void SetConnectionState(const BD_ADDR& address, std::uint32_t state) override;
  void ClearConnectionState(const BD_ADDR& address) override;
  void ClearStaleConnectionStates(std::span<const BD_ADDR> connected) override;
  std::string AddOrUpdateDevice(const BD_ADDR& address) override;
  void RequestRemoteName(const BD_ADDR& address) override;

  // DeviceConnections.
  bool HasConnectionTo(const BD_ADDR& address) const override;
  void UpdateDeviceName(const BD_ADDR& address, std::string_view name) override;

 private:
  TEnvironment* environment_ = nullptr;
  TPerformance* performance_ = nullptr;
  const C99Sender* sender_ = nullptr;
};

}  // namespace vornik
