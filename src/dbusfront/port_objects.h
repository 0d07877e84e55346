#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <sdbus-c++/sdbus-c++.h>
#include <string>
#include <vector>

#include "dbusfront/bus_context.h"
#include "dbusfront/snapshot_object.h"
#include "ui/signal.h"

namespace vornik {

struct TvCOMInfo;

// The installed remote services (the page "Fremde Dienste") on the bus: one object per port
// (/de/vornik/Vornik1/port/COM5). User-interface thread only.
class PortObjects {
 public:
  explicit PortObjects(BusContext& context);
  ~PortObjects();

  // How long a connection test waits for the driver's answer before it gives up.
  static constexpr std::chrono::seconds kTestBound{60};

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
  // The connection test runs after the call was taken, as it waits for the driver: the reply
  // goes out when the test's box would show.
  void Test(const std::string& port, sdbus::Result<bool, std::string> result);
  void RunTest(const TvCOMInfo& record, const sdbus::Result<bool, std::string>& result);

  BusContext& context_;
  std::map<std::string, std::unique_ptr<SnapshotObject>> exported_;
  std::vector<Subscription> watched_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vornik
