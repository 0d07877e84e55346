#pragma once

#include <string>
#include <string_view>

#include "discovery/environment.h"
#include "discovery/remote_ports.h"
#include "ports/remote_install.h"

namespace vornik {

class RemoteServicesPage;

// The device tree and the remote services meeting each other: the tree's commands "Installieren"
// and "Deinstallieren" become the remote services' install and uninstall, and what those flows
// tell the tree reaches the environment. The tables and the tree are made one after the other,
// so both sides are connected once they exist; until then the bridge does nothing and knows of
// no installed service.
//
// User-interface thread only; the environment and the page outlive the bridge once connected.
class TreeRemotePorts final : public RemotePorts, public DeviceTree {
 public:
  void Connect(TEnvironment& environment, RemoteServicesPage& page);

  // RemotePorts.
  void InstallFromTree(TDeviceInfo& device, TService& service) override;
  void UninstallFromTree(TDeviceInfo& device, TService& service) override;
  bool RequireAdmin() override;
  std::string PortOfService(const BD_ADDR& address, const SDPRecord& record) const override;
  bool HasServicesOf(const BD_ADDR& address) const override;

  // DeviceTree.
  void ClearPortName(std::string_view port) override;
  void Repaint() override;

 private:
  TEnvironment* environment_ = nullptr;
  RemoteServicesPage* page_ = nullptr;
};

// What the install takes from a device and one of its services with a record.
ServiceToInstall DescribeService(const TDeviceInfo& device, const TService& service);

}  // namespace vornik
