#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbusfront/bus_context.h"
#include "dbusfront/snapshot_object.h"
#include "ui/signal.h"

namespace vornik {

class PairedDevicesPage;

// The page "Gekoppelte Geräte" on the bus: one object per pairing
// (/de/vornik/Vornik1/pairing/dev_…), as the page lists them. User-interface thread only.
class PairingObjects {
 public:
  explicit PairingObjects(BusContext& context);

  void Sync();
  // Reads the pairings anew, as a show of the page does.
  void Reload();

 private:
  std::unique_ptr<SnapshotObject> MakePairing(const std::string& address_text,
                                              const std::string& path);
  // The page's row of the address, -1 when none.
  int RowOf(const std::string& address_text) const;
  void Delete(const std::string& address_text);

  BusContext& context_;
  PairedDevicesPage& page_;
  std::map<std::string, std::unique_ptr<SnapshotObject>> exported_;
  std::vector<Subscription> watched_;
};

}  // namespace vornik
