/*
 * Forwards the connection list's and device tree's calls to the environment, the performance table
 * and the sender once Connect has given them. Before that, each call does nothing, returns an
 * empty name, or reports no connection.
 */
#include "app/device_list_bridge.h"

#include "connections/performance.h"
#include "discovery/device_info.h"
#include "discovery/environment.h"
#include "link/c99_sender.h"

namespace vornik {

void DeviceListBridge::Connect(TEnvironment& environment, TPerformance& performance,
                               const C99Sender& sender) {
  // All three pointers are set together, which is why RequestRemoteName can use sender_ after
  // checking only environment_.
  environment_ = &environment;
  performance_ = &performance;
  sender_ = &sender;
}

void DeviceListBridge::SetConnectionState(const BD_ADDR& address, std::uint32_t state) {
  if (environment_ != nullptr) environment_->SetConnectionState(address, state);
}

void DeviceListBridge::ClearConnectionState(const BD_ADDR& address) {
  if (environment_ != nullptr) environment_->ClearConnectionState(address);
}

void DeviceListBridge::ClearStaleConnectionStates(std::span<const BD_ADDR> connected) {
  if (environment_ != nullptr) environment_->ClearStaleConnectionStates(connected);
}

std::string DeviceListBridge::AddOrUpdateDevice(const BD_ADDR& address) {
  if (environment_ == nullptr) return {};
  // A record holding only the address adds an unknown device or refreshes a known one. The
  // returned name is whatever the environment knows, which may be empty.
  TDeviceInfo found;
  found.address = address;
  environment_->AddOrUpdateDevice(found);
  return environment_->DeviceNameOf(address);
}

void DeviceListBridge::RequestRemoteName(const BD_ADDR& address) {
  if (environment_ == nullptr) return;
  const TDeviceInfo* device = environment_->FindDevice(address);
  // For a device the tree does not know, zero is sent for both page scan values.
  sender_->SendRemoteNameRequest(address, device != nullptr ? device->page_scan_repetition_mode : 0,
                                 device != nullptr ? device->page_scan_mode : 0);
}

bool DeviceListBridge::HasConnectionTo(const BD_ADDR& address) const {
  return performance_ != nullptr && performance_->HasConnectionTo(address);
}

void DeviceListBridge::UpdateDeviceName(const BD_ADDR& address, std::string_view name) {
  if (performance_ != nullptr) performance_->UpdateDeviceName(address, name);
}

}  // namespace vornik
