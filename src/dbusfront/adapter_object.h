#pragma once

#include <vector>

#include "dbusfront/bus_context.h"
#include "dbusfront/snapshot_object.h"
#include "ui/signal.h"

namespace vornik {

// The local adapter on the bus (/de/vornik/Vornik1/adapter): the page "Info" and the search
// button of the device list. User-interface thread only.
class AdapterObject {
 public:
  explicit AdapterObject(BusContext& context);

  void Sync();

 private:
  void StartSearch();
  void SetName(const std::string& name);

  BusContext& context_;
  SnapshotObject object_;
  std::vector<Subscription> watched_;
};

}  // namespace vornik
