#pragma once

#include <map>
#include <memory>
#include <sdbus-c++/sdbus-c++.h>
#include <string>
#include <tuple>
#include <vector>

#include "dbusfront/bus_context.h"
#include "dbusfront/snapshot_object.h"
#include "ui/signal.h"

namespace vornik {

// The own services (the page "Eigene Dienste") on the bus: one object per port
// (/de/vornik/Vornik1/ownservice/COM7), and their install, which the adapter object offers.
// User-interface thread only.
class OwnServiceObjects {
 public:
  explicit OwnServiceObjects(BusContext& context);

  void Sync();
  // "Installieren" of the page with the dialog "Eigener Dienst" answered by `options`; returns
  // the port.
  std::tuple<std::string, bool> Install(const std::map<std::string, sdbus::Variant>& options);

 private:
  std::unique_ptr<SnapshotObject> MakeOwnService(const std::string& port);
  // The page's row of the port, -1 when none.
  int RowOf(const std::string& port) const;
  void Uninstall(const std::string& port, const std::map<std::string, sdbus::Variant>& options);

  BusContext& context_;
  std::map<std::string, std::unique_ptr<SnapshotObject>> exported_;
  std::vector<Subscription> watched_;
};

// An option of a call, when the caller gave it; InvalidArgs when of another type.
template <typename T>
std::optional<T> CallOption(const std::map<std::string, sdbus::Variant>& options,
                            const std::string& name) {
  const auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  if (!found->second.containsValueOfType<T>()) Fail(InvalidArgs(name));
  return found->second.get<T>();
}

}  // namespace vornik
