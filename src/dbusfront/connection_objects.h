#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbusfront/bus_context.h"
#include "dbusfront/snapshot_object.h"
#include "ui/signal.h"

namespace vornik {

// The active connections on the bus: one object per row of their table
// (/de/vornik/Vornik1/connection/COM5), its cells by column heading. User-interface thread only.
class ConnectionObjects {
 public:
  explicit ConnectionObjects(BusContext& context);

  void Sync();

 private:
  BusContext& context_;
  std::map<std::string, std::unique_ptr<SnapshotObject>> exported_;
  std::vector<Subscription> watched_;
};

}  // namespace vornik
