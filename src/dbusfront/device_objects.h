#pragma once

#include <map>
#include <memory>
#include <sdbus-c++/sdbus-c++.h>
#include <vector>

#include "dbusfront/bus_context.h"
#include "dbusfront/snapshot_object.h"
#include "link/bd_addr.h"
#include "ui/signal.h"

namespace vornik {

class TService;
struct TDeviceInfo;

// The device list "Bluetooth Umgebung" on the bus: one object per device
// (/de/vornik/Vornik1/device/dev_…) and one per service of its last query (…/serviceN), made,
// changed and withdrawn as the list changes. User-interface thread only.
class DeviceObjects {
 public:
  explicit DeviceObjects(BusContext& context);
  ~DeviceObjects();

  void Sync();

 private:
  struct Exported {
    std::unique_ptr<SnapshotObject> device;
    // The services the objects were made for, in list order; only compared, never followed.
    std::vector<const TService*> shown;
    std::vector<std::unique_ptr<SnapshotObject>> services;
  };

  std::unique_ptr<SnapshotObject> MakeDevice(const BD_ADDR& address);
  std::unique_ptr<SnapshotObject> MakeService(const BD_ADDR& address, const std::string& device_path,
                                              std::size_t index, const TService* service);
  void SyncDevice(const TDeviceInfo& device, Exported& exported, bool fresh);
  // The device of the call, or NotFound.
  TDeviceInfo& LiveDevice(const BD_ADDR& address) const;
  // The service the object was made for, while its device still lists it; else NotFound.
  TService& LiveService(const BD_ADDR& address, const TService* service) const;
  void QueryServices(const BD_ADDR& address);
  std::string Install(const BD_ADDR& address, const TService* service,
                      const std::map<std::string, sdbus::Variant>& options);
  void Uninstall(const BD_ADDR& address, const TService* service);

  BusContext& context_;
  std::map<BD_ADDR, Exported> exported_;
  std::vector<Subscription> watched_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vornik
