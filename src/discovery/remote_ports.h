#pragma once

#include <string>

#include "discovery/device_info.h"
#include "sdp/sdp_record.h"
#include "sdp/service.h"

namespace vornik {

// What the environment's tree needs of the remote services and their ports: installing and
// uninstalling a service of a device as a local port (the tree's commands "Installieren" and
// "Deinstallieren"), the rights check before the install button acts, and which services are
// installed. The flows tell the tree back through ServicePortMarks.
//
// User-interface thread only. The device and service passed in live for the whole call unless
// the call itself changes the environment; an implementation that waits (a modal dialog) looks
// the device up again by address afterwards.
class RemotePorts {
 public:
  virtual ~RemotePorts() = default;

  virtual void InstallFromTree(TDeviceInfo& device, TService& service) = 0;
  virtual void UninstallFromTree(TDeviceInfo& device, TService& service) = 0;
  // Whether the user may change the port configuration; shows its own box when not.
  virtual bool RequireAdmin() = 0;
  // The port on which the service of `address` that `record` describes is installed; empty when
  // none.
  virtual std::string PortOfService(const BD_ADDR& address, const SDPRecord& record) const = 0;
  // Whether at least one service of `address` is installed.
  virtual bool HasServicesOf(const BD_ADDR& address) const = 0;
};

// Remote ports of a program without the remote-services table: nothing is installed, and the
// install commands do nothing.
class NoRemotePorts final : public RemotePorts {
 public:
  void InstallFromTree(TDeviceInfo& /*device*/, TService& /*service*/) override {}
  void UninstallFromTree(TDeviceInfo& /*device*/, TService& /*service*/) override {}
  bool RequireAdmin() override { return true; }
  std::string PortOfService(const BD_ADDR& /*address*/,
                            const SDPRecord& /*record*/) const override {
    return {};
  }
  bool HasServicesOf(const BD_ADDR& /*address*/) const override { return false; }
};

// What the install flows tell the tree: a port changed hands, or a service of a device was
// installed on a port or uninstalled. User-interface thread only.
class ServicePortMarks {
 public:
  virtual ~ServicePortMarks() = default;

  // Every service of every device installed on `port` is shown as not installed.
  virtual void ClearPortName(std::string_view port) = 0;
  // Every service of the device at `address` whose record is the same as `record` (SameRecord)
  // shows `port`; an empty port shows it as not installed.
  virtual void MarkServicePort(const BD_ADDR& address, const SDPRecord& record,
                               std::string_view port) = 0;
};

}  // namespace vornik
