/*
 * Mirrors one adapter of the Bluetooth daemon and that adapter's devices, and turns the daemon's
 * changes into observer calls. Three sources feed it: InterfacesAdded and InterfacesRemoved on the
 * root object manager, PropertiesChanged matched bus-wide, and the owner watch. Signals about
 * objects are dropped unless their sender is the daemon's current unique name. Every object list,
 * whether from GetManagedObjects or a signal, passes through ObjectAdded, which takes the adapter
 * before it accepts devices under the adapter's path. A change of owner forgets the adapter and
 * asks the new daemon again without blocking, and objects_request_ discards stale answers.
 * Commands are asynchronous calls: only starting discovery and pairing report their replies, the
 * rest ignore them.
 */
#include "bluez/dbus_adapter_client.h"

#include <algorithm>
#include <chrono>

#include "bluez/bluez_bus.h"

namespace vornik::bluez {
namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kAdapterInterface = "org.bluez.Adapter1";
constexpr const char* kDeviceInterface = "org.bluez.Device1";
// Pairing waits for the person at either end; the daemon gives up on its own before this.
constexpr std::chrono::seconds kPairingTimeout{120};

// A null error is success, and AlreadyExists also counts as paired: a device the daemon already
// holds a pairing with gives kPaired. The three authentication errors give kRejected, and every
// other error gives kFailed.
PairingOutcome OutcomeOf(const sdbus::Error* error) {
  if (error == nullptr || error->getName() == "org.bluez.Error.AlreadyExists") return PairingOutcome::kPaired;
  const std::string& name = error->getName();
  if (name == "org.bluez.Error.AuthenticationFailed" || name == "org.bluez.Error.AuthenticationRejected" ||
      name == "org.bluez.Error.AuthenticationCanceled") {
    return PairingOutcome::kRejected;
  }
  return PairingOutcome::kFailed;
}

template <typename T>
std::optional<T> Get(const std::map<std::string, sdbus::Variant>& properties, const std::string& name) {
  // Yields nothing when the property is absent or holds another type, so callers keep their old
  // value; a Class sent as a type other than uint32 is ignored.
  const auto found = properties.find(name);
  if (found == properties.end() || !found->second.containsValueOfType<T>()) return std::nullopt;
  return found->second.get<T>();
}

// Applies what `properties` tell of a device to `device`.
void Update(BluezDevice& device, const std::map<std::string, sdbus::Variant>& properties) {
  if (const auto address = Get<std::string>(properties, "Address")) {
    // An address the parser refuses leaves the device's previous address in place.
    device.address = ParseBluezAddress(*address).value_or(device.address);
  }
  if (const auto device_class = Get<std::uint32_t>(properties, "Class")) device.device_class = *device_class;
  if (const auto name = Get<std::string>(properties, "Name")) device.name = *name;
  if (const auto paired = Get<bool>(properties, "Paired")) device.paired = *paired;
}

}  // namespace

DbusAdapterClient::DbusAdapterClient(sdbus::IConnection& bus, std::string adapter_name)
    : bus_(bus),
      adapter_name_(std::move(adapter_name)),
      owner_watch_(bus_, [this](const std::string& old_owner, const std::string& new_owner) {
        // owner_watch_ is declared before objects_ and properties_match_, so it exists when their
        // handlers below consult FromDaemon.
        OwnerChanged(old_owner, new_owner);
      }) {
  // A proxy on the root path, where the daemon's object manager announces adapters and devices.
  objects_ = sdbus::createProxy(bus_, kService, "/");
  objects_->uponSignal("InterfacesAdded")
      .onInterface(kObjectManager)
      .call([this](const sdbus::ObjectPath& path, const Interfaces& interfaces) {
        // The signal's message is checked against the daemon's unique name, so the same signal
        // sent by another program changes nothing.
        if (owner_watch_.FromDaemon(objects_->getCurrentlyProcessedMessage())) ObjectAdded(path, interfaces);
      });
  objects_->uponSignal("InterfacesRemoved")
      .onInterface(kObjectManager)
      .call([this](const sdbus::ObjectPath& path, const std::vector<std::string>& interfaces) {
        if (owner_watch_.FromDaemon(objects_->getCurrentlyProcessedMessage())) ObjectRemoved(path, interfaces);
      });
  objects_->finishRegistration();
  // Matches property changes of every daemon object; PropertiesChanged itself keeps only the taken
  // adapter and known devices.
  properties_match_ = bus_.addMatch(
      std::string("type='signal',sender='") + kService +
          "',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'",
      [this](sdbus::Message& message) {
        if (owner_watch_.FromDaemon(&message)) PropertiesChanged(message);
      });
  // Synchronous at construction, with every handler already in place, so nothing announced
  // meanwhile is lost.
  LoadObjects();
  // Set without notifying: no observer exists yet, and later ReportPresence calls fire only on a
  // difference from this value.
  reported_present_ = Usable();
}

DbusAdapterClient::~DbusAdapterClient() = default;

void DbusAdapterClient::LoadObjects() {
  // Makes any asynchronous answer still pending stale.
  ++objects_request_;
  std::map<sdbus::ObjectPath, Interfaces> objects;
  try {
    objects_->callMethod("GetManagedObjects").onInterface(kObjectManager).storeResultsTo(objects);
  } catch (const sdbus::Error&) {
    return;  // no daemon yet: its objects arrive with InterfacesAdded once it starts
  }
  ObjectsLoaded(objects);
}

void DbusAdapterClient::RequestObjects() {
  // Each request carries its number. For example, request 3 is pending, the daemon leaves (counter
  // 4), and the next daemon is asked with request 5: the answer to 3 no longer matches and is
  // dropped.
  const std::uint64_t request = ++objects_request_;
  try {
    objects_->callMethodAsync("GetManagedObjects")
        .onInterface(kObjectManager)
        .uponReplyInvoke([this, request](const sdbus::Error* error,
                                         const std::map<sdbus::ObjectPath, Interfaces>& objects) {
          // A failed answer is ignored; the objects then come in through InterfacesAdded.
          if (error == nullptr && request == objects_request_) ObjectsLoaded(objects);
        });
  } catch (const sdbus::Error&) {
    // The daemon left again; the next one is asked when it comes.
  }
}

void DbusAdapterClient::ObjectsLoaded(const std::map<sdbus::ObjectPath, Interfaces>& objects) {
  // Adapters first, so that their devices find them. Signals that came before this answer are in
  // it already; those after it follow.
  for (const auto& [path, interfaces] : objects) {
    if (interfaces.contains(kAdapterInterface)) ObjectAdded(path, interfaces);
  }
  for (const auto& [path, interfaces] : objects) {
    if (!interfaces.contains(kAdapterInterface)) ObjectAdded(path, interfaces);
  }
}

// An adapter is handled before devices, because a device is accepted only under an adapter already
// taken.
void DbusAdapterClient::ObjectAdded(const std::string& path, const Interfaces& interfaces) {
  if (const auto adapter = interfaces.find(kAdapterInterface); adapter != interfaces.end()) {
    TakeAdapter(path, adapter->second);
    // Reported even when TakeAdapter declined the adapter; Usable() is then unchanged, so nothing
    // is told.
    ReportPresence(Usable());
  }
  const auto device = interfaces.find(kDeviceInterface);
  // Devices of other adapters, or ones seen while no adapter is taken, are not kept.
  if (device == interfaces.end() || !IsOurDevice(path)) return;
  // A new path gets a default entry. A path already known, for example announced by a signal and
  // then listed again in GetManagedObjects, is updated in place and reported again.
  BluezDevice& known = devices_[path];
  Update(known, device->second);
  if (observer_ == nullptr) return;
  observer_->DeviceSeen(known);
  // Reported each time the device is added while paired, so a reload after a daemon restart
  // repeats the pairings it still holds.
  if (known.paired) observer_->DevicePaired(known);
}

void DbusAdapterClient::TakeAdapter(const std::string& path, const Properties& properties) {
  // One adapter at a time: others are ignored until this one is forgotten.
  if (adapter_path_) return;
  // The last path element: "/org/bluez/hci0" gives "hci0".
  const std::string name = path.substr(path.rfind('/') + 1);
  // An empty name accepts whichever adapter comes first.
  if (!adapter_name_.empty() && name != adapter_name_) return;
  const driver::BD_ADDR address =
      ParseBluezAddress(Get<std::string>(properties, "Address").value_or("")).value_or(driver::BD_ADDR{});
  // The driver's pairing keys are filed under the adapter it started with: after an unplug or a
  // restart only that one, by its address, is taken again.
  if (started_with_ && address != *started_with_) return;
  // Fixed on the first take; the check above makes it permanent for the client's life.
  started_with_ = address;
  adapter_path_ = path;
  adapter_ = sdbus::createProxy(bus_, kService, path);
  adapter_->finishRegistration();
  // Cleared first, so no fact of an earlier adapter survives a property the new one leaves out.
  facts_ = AdapterFacts{};
  facts_.address = address;
  facts_.alias = Get<std::string>(properties, "Alias").value_or("");
  facts_.device_class = Get<std::uint32_t>(properties, "Class").value_or(0);
  facts_.discovering = Get<bool>(properties, "Discovering").value_or(false);
  facts_.discoverable = Get<bool>(properties, "Discoverable").value_or(false);
  facts_.connectable = Get<bool>(properties, "Connectable").value_or(true);
  // A missing Powered counts as on, so Usable() holds for an adapter whose properties omit it.
  facts_.powered = Get<bool>(properties, "Powered").value_or(true);
}

void DbusAdapterClient::ObjectRemoved(const std::string& path, const std::vector<std::string>& interfaces) {
  const bool adapter = std::find(interfaces.begin(), interfaces.end(), kAdapterInterface) != interfaces.end();
  // Only the removal of the taken adapter matters; other adapters' removals are ignored.
  if (adapter && adapter_path_ == path) {
    // The card is gone before its devices: nothing that ran over it ends on its own first.
    ReportPresence(false);
    // Reports each of the adapter's devices as removed after the absence.
    ForgetAdapter();
    return;
  }
  const bool device = std::find(interfaces.begin(), interfaces.end(), kDeviceInterface) != interfaces.end();
  // A device path removed without the Device1 interface, or one never kept, changes nothing.
  if (const auto known = devices_.find(path); device && known != devices_.end()) {
    // Copied before the erase, which invalidates `known`.
    const driver::BD_ADDR address = known->second.address;
    devices_.erase(known);
    if (observer_ != nullptr) observer_->DeviceRemoved(address);
  }
}

void DbusAdapterClient::PropertiesChanged(sdbus::Message& message) {
  std::string interface;
  Properties changed;
  try {
    message >> interface >> changed;
  } catch (const sdbus::Error&) {
    return;
  }
  // The object path of the signal, which tells the adapter from a device.
  const std::string path = message.getPath();
  // Changes of adapters other than the taken one are ignored.
  if (interface == kAdapterInterface && adapter_path_ == path) {
    if (const auto alias = Get<std::string>(changed, "Alias")) facts_.alias = *alias;
    if (const auto device_class = Get<std::uint32_t>(changed, "Class")) facts_.device_class = *device_class;
    if (const auto discoverable = Get<bool>(changed, "Discoverable")) facts_.discoverable = *discoverable;
    if (const auto connectable = Get<bool>(changed, "Connectable")) facts_.connectable = *connectable;
    if (const auto discovering = Get<bool>(changed, "Discovering")) {
      facts_.discovering = *discovering;
      // Told for every change that carries Discovering, even one that repeats the current value.
      if (observer_ != nullptr) observer_->DiscoveringChanged(*discovering);
    }
    // Last, with every other fact of the change taken in.
    if (const auto powered = Get<bool>(changed, "Powered")) {
      facts_.powered = *powered;
      // Only a change in usability reaches the observer: Powered going false gives
      // AdapterChanged(false), and a second false gives nothing.
      ReportPresence(Usable());
    }
    return;
  }
  const auto known = devices_.find(path);
  // Only known devices of the taken adapter, and only their Device1 properties, are applied.
  if (interface != kDeviceInterface || known == devices_.end()) return;
  // Taken before Update, so DevicePaired fires only on a change from unpaired to paired; losing a
  // pairing tells nothing.
  const bool was_paired = known->second.paired;
  Update(known->second, changed);
  if (observer_ == nullptr) return;
  // Update stores no signal strength; the key's presence alone marks the device as seen again.
  if (changed.contains("RSSI")) observer_->DeviceSeen(known->second);
  if (known->second.paired && !was_paired) observer_->DevicePaired(known->second);
}

void DbusAdapterClient::OwnerChanged(const std::string& old_owner, const std::string& new_owner) {
  // A daemon that left took its objects along; one that arrived tells of them only when asked.
  // The adapter's absence in between is no removal: it counts as present until the daemon says
  // it is gone.
  if (!old_owner.empty()) {
    ++objects_request_;  // whatever the daemon that left still answers
    // Without ReportPresence: reported_present_ stays as it was, so a returning daemon that lists
    // the same adapter switched on causes no AdapterChanged at all, only device removals and
    // sightings.
    ForgetAdapter();
  }
  // Asynchronous, so a slow daemon does not hold the bus's thread.
  if (!new_owner.empty()) RequestObjects();
}

void DbusAdapterClient::ReportPresence(bool present) {
  // Deduplicates: the observer hears only transitions.
  if (present == reported_present_) return;
  reported_present_ = present;
  if (observer_ != nullptr) observer_->AdapterChanged(present);
}

void DbusAdapterClient::ForgetAdapter() {
  // The addresses are gathered and the state cleared before the observer is told, so calls back
  // into the client during DeviceRemoved already see no adapter and no devices.
  std::vector<driver::BD_ADDR> gone;
  for (const auto& [path, device] : devices_) gone.push_back(device.address);
  devices_.clear();
  // Pairing proxies in pairing_ are kept, so their pending replies still arrive.
  adapter_.reset();
  adapter_path_.reset();
  facts_ = AdapterFacts{};
  if (observer_ == nullptr) return;
  for (const driver::BD_ADDR& address : gone) observer_->DeviceRemoved(address);
}

bool DbusAdapterClient::IsOurDevice(const std::string& path) const {
  // "/org/bluez/hci0/dev_X" qualifies; the adapter's own path fails the length test, and
  // "/org/bluez/hci01/dev_X" fails the slash.
  return adapter_path_ && path.size() > adapter_path_->size() + 1 &&
         path.starts_with(*adapter_path_ + "/");
}

std::string DbusAdapterClient::adapter_name() const {
  return adapter_path_ ? adapter_path_->substr(adapter_path_->rfind('/') + 1) : std::string();
}

std::optional<AdapterFacts> DbusAdapterClient::Facts() const {
  if (!adapter_path_) return std::nullopt;
  // Available while an adapter is taken, even one switched off.
  return facts_;
}

std::optional<BluezDevice> DbusAdapterClient::Device(const driver::BD_ADDR& address) const {
  for (const auto& [path, device] : devices_) {
    // A linear search, since devices_ is keyed by path.
    if (device.address == address) return device;
  }
  return std::nullopt;
}

std::vector<BluezDevice> DbusAdapterClient::Devices() const {
  std::vector<BluezDevice> devices;
  for (const auto& [path, device] : devices_) devices.push_back(device);
  return devices;
}

void DbusAdapterClient::RemoveDevice(const driver::BD_ADDR& address) {
  const auto known = std::find_if(devices_.begin(), devices_.end(),
                                  [&](const auto& entry) { return entry.second.address == address; });
  // Unknown devices and a missing adapter are skipped; the device leaves devices_ only when the
  // daemon sends InterfacesRemoved.
  if (known == devices_.end() || !adapter_) return;
  try {
    adapter_->callMethodAsync("RemoveDevice")
        .onInterface(kAdapterInterface)
        .withArguments(sdbus::ObjectPath(known->first))
        .uponReplyInvoke([](const sdbus::Error* /*error*/) {});
  } catch (const sdbus::Error&) {
    // The daemon went away; it reads its pairings anew when it returns.
  }
}

void DbusAdapterClient::SetAlias(const std::string& alias) {
  SetAdapterProperty("Alias", sdbus::Variant(alias));
}

void DbusAdapterClient::SetAccess(bool discoverable, bool connectable) {
  // Without a time limit, as the program's setting has none; the daemon ends discoverability
  // itself when the adapter stops being connectable. Daemons before 5.54 have no Connectable and
  // refuse it; Pairable still follows.
  SetAdapterProperty("DiscoverableTimeout", sdbus::Variant(std::uint32_t{0}));
  SetAdapterProperty("Connectable", sdbus::Variant(connectable));
  SetAdapterProperty("Pairable", sdbus::Variant(connectable));
  // Discoverable only with connectable: SetAccess(true, false) sends Discoverable false.
  SetAdapterProperty("Discoverable", sdbus::Variant(discoverable && connectable));
}

void DbusAdapterClient::SetAdapterProperty(const std::string& name, const sdbus::Variant& value) {
  // Without an adapter the setting is dropped, not kept for a later one.
  if (!adapter_) return;
  try {
    // The daemon takes the calls in the order they were sent.
    adapter_->callMethodAsync("Set")
        .onInterface("org.freedesktop.DBus.Properties")
        .withArguments(std::string(kAdapterInterface), name, value)
        .uponReplyInvoke([](const sdbus::Error* /*error*/) {});
  } catch (const sdbus::Error&) {
    // The daemon went away; the adapter keeps the settings it had.
  }
}

std::optional<std::string> DbusAdapterClient::DevicePath(const driver::BD_ADDR& address) const {
  for (const auto& [path, device] : devices_) {
    // A linear search; the first device with the address wins.
    if (device.address == address) return path;
  }
  return std::nullopt;
}

std::optional<driver::BD_ADDR> DbusAdapterClient::DeviceAt(const std::string& path) const {
  const auto found = devices_.find(path);
  if (found == devices_.end()) return std::nullopt;
  return found->second.address;
}

void DbusAdapterClient::StartDiscovery(std::function<void(bool started)> done) {
  if (!adapter_) {
    // Failure can be reported synchronously, before this call returns, or later from a reply.
    done(false);
    return;
  }
  // Limits discovery to the BR/EDR transport.
  const std::map<std::string, sdbus::Variant> filter = {{"Transport", sdbus::Variant(std::string("bredr"))}};
  try {
    adapter_->callMethodAsync("SetDiscoveryFilter")
        .onInterface(kAdapterInterface)
        .withArguments(filter)
        .uponReplyInvoke([this, done](const sdbus::Error* error) {
          // The adapter may have been forgotten while the filter call was pending, so it is
          // checked again before the second call.
          if (error != nullptr || !adapter_) {
            done(false);
            return;
          }
          try {
            adapter_->callMethodAsync("StartDiscovery")
                .onInterface(kAdapterInterface)
                .uponReplyInvoke([done](const sdbus::Error* error) { done(error == nullptr); });
          } catch (const sdbus::Error&) {
            done(false);
          }
        });
  } catch (const sdbus::Error&) {
    done(false);
  }
}

void DbusAdapterClient::Pair(const driver::BD_ADDR& address, std::function<void(PairingOutcome)> done) {
  const auto known = std::find_if(devices_.begin(), devices_.end(),
                                  [&](const auto& entry) { return entry.second.address == address; });
  if (known == devices_.end()) {
    // An address not among the known devices fails at once, without a call to the daemon.
    done(PairingOutcome::kFailed);
    return;
  }
  const std::string path = known->first;
  auto& device = pairing_[path];
  // One proxy per device path, created on first use and reused for later pairings.
  if (!device) device = sdbus::createProxy(bus_, kService, path);
  try {
    // Asynchronous: the daemon may call back into our agent while it pairs.
    device->callMethodAsync("Pair")
        .onInterface(kDeviceInterface)
        .withTimeout(kPairingTimeout)
        .uponReplyInvoke([done](const sdbus::Error* error) { done(OutcomeOf(error)); });
  } catch (const sdbus::Error&) {
    done(PairingOutcome::kFailed);
  }
}

void DbusAdapterClient::StopDiscovery() {
  if (!adapter_) return;
  try {
    // The reply is ignored; DiscoveringChanged reports the actual end.
    adapter_->callMethodAsync("StopDiscovery")
        .onInterface(kAdapterInterface)
        .uponReplyInvoke([](const sdbus::Error* /*error*/) {});
  } catch (const sdbus::Error&) {
    // The daemon went away; its discovery ended with it.
  }
}

}  // namespace vornik::bluez
