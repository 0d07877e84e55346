#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bluez/adapter_client.h"
#include "bluez/daemon_owner_watch.h"

namespace vornik::bluez {

// The adapter client over the daemon's D-Bus objects (org.bluez on the system bus), through
// sdbus-c++ proxies on a connection whose loop the owner runs (BluezBus). The adapter is the one
// named at construction ("hci0"), or the first the daemon has; once taken, only an adapter with
// its address is taken again. Errors of the bus never leave the
// client: a failed call reports failure, a missing daemon a missing adapter. When the daemon
// leaves the bus or the adapter is removed, the adapter and its devices are forgotten; a daemon
// that comes back is read anew, without waiting for its answer (a daemon that is slow to answer
// holds up nothing else on the bus's thread). The adapter counts as present while the daemon
// lists it and it is switched on.
class DbusAdapterClient final : public AdapterClient {
 public:
  // `bus` outlives the client.
  DbusAdapterClient(sdbus::IConnection& bus, std::string adapter_name);
  ~DbusAdapterClient() override;

  void SetObserver(AdapterObserver& observer) override { observer_ = &observer; }
  std::optional<AdapterFacts> Facts() const override;
  std::optional<BluezDevice> Device(const driver::BD_ADDR& address) const override;
  std::vector<BluezDevice> Devices() const override;
  void StartDiscovery(std::function<void(bool started)> done) override;
  void StopDiscovery() override;
  void Pair(const driver::BD_ADDR& address, std::function<void(PairingOutcome)> done) override;
  void RemoveDevice(const driver::BD_ADDR& address) override;
  void SetAlias(const std::string& alias) override;
  void SetAccess(bool discoverable, bool connectable) override;

  // Whether the daemon runs, as far as the bus has told.
  bool daemon_runs() const { return !owner_watch_.owner().empty(); }
  // The name of the adapter taken ("hci0"); empty while none is.
  std::string adapter_name() const;

  // The object path of a device of the adapter, and the device at an object path.
  std::optional<std::string> DevicePath(const driver::BD_ADDR& address) const;
  std::optional<driver::BD_ADDR> DeviceAt(const std::string& path) const;

 private:
  using Properties = std::map<std::string, sdbus::Variant>;
  using Interfaces = std::map<std::string, Properties>;

  // Reads the daemon's objects at once (at construction) or as its answer comes.
  void LoadObjects();
  void RequestObjects();
  void ObjectsLoaded(const std::map<sdbus::ObjectPath, Interfaces>& objects);
  bool Usable() const { return adapter_path_.has_value() && facts_.powered; }
  void ObjectAdded(const std::string& path, const Interfaces& interfaces);
  void ObjectRemoved(const std::string& path, const std::vector<std::string>& interfaces);
  void PropertiesChanged(sdbus::Message& message);
  void OwnerChanged(const std::string& old_owner, const std::string& new_owner);
  void ForgetAdapter();
  // Tells the observer when the adapter's presence differs from what it heard last.
  void ReportPresence(bool present);
  void TakeAdapter(const std::string& path, const Properties& properties);
  bool IsOurDevice(const std::string& path) const;
  // Sets a property of the adapter without waiting for the daemon's answer.
  void SetAdapterProperty(const std::string& name, const sdbus::Variant& value);

  sdbus::IConnection& bus_;
  std::string adapter_name_;
  DaemonOwnerWatch owner_watch_;
  std::unique_ptr<sdbus::IProxy> objects_;
  std::unique_ptr<sdbus::IProxy> adapter_;
  sdbus::Slot properties_match_;
  std::optional<std::string> adapter_path_;
  std::optional<driver::BD_ADDR> started_with_;  // the address of the adapter first taken
  AdapterFacts facts_;
  std::map<std::string, BluezDevice> devices_;  // by object path
  // Proxies of the devices paired with, kept while the client lives: a pending pairing then always
  // gets its answer, an error one when the daemon or the device went away meanwhile.
  std::map<std::string, std::unique_ptr<sdbus::IProxy>> pairing_;
  AdapterObserver* observer_ = nullptr;
  bool reported_present_ = false;  // what the observer heard last, or the state at construction
  // Counts the requests for the daemon's objects: an answer to one that a newer request or the
  // daemon's departure made stale is dropped.
  std::uint64_t objects_request_ = 0;
};

}  // namespace vornik::bluez
