#pragma once

#include <map>
#include <memory>
#include <sdbus-c++/sdbus-c++.h>
#include <string>
#include <vector>

#include "dbusfront/bus_context.h"
#include "dbusfront/snapshot_object.h"
#include "ui/signal.h"

namespace vornik {

// The installed remote services (the page "Fremde Dienste") on the bus: one object per port
// (/de/vornik/Vornik1/port/COM5). User-interface thread only.
class PortObjects {
 public:
  explicit PortObjects(BusContext& context);

  void Sync();

 private:
  std::unique_ptr<SnapshotObject> MakePort(const std::string& port);
  // The security bits of the port's stored record; 0 when it cannot be read.
  std::uint32_t StoredSecurity(const std::string& port) const;
  // Makes the port's row the current row of the page's table, as a user's click does; NotFound
  // when the table no longer lists it.
  void SelectRow(const std::string& port);
  void Uninstall(const std::string& port, const std::map<std::string, sdbus::Variant>& options);
  void SetSecurity(const std::string& port, bool authentication, bool encryption);

  BusContext& context_;
  std::map<std::string, std::unique_ptr<SnapshotObject>> exported_;
  std::vector<Subscription> watched_;
};

}  // namespace vornik
