/*
 * Implements the client on the session bus through sdbus-c++: each request builds a proxy for an
 * object path under the program's root and calls one method or property. Call and FromError turn
 * any thrown sdbus::Error into a CallStatus. Calls that must see what follows their answer first
 * call WatchOwner, which learns the program's unique name and adds match rules for its signals and
 * for NameOwnerChanged; ProcessUntil then drives the connection until a condition holds. Signals
 * reach the waiting code through on_signal_, which FollowSearching or SetAgentObserver set.
 * NoteAdded collects the paths of added objects in added_ for QueryServices and PortDevicePath.
 */
#include "vornikctl/dbus_vornik_client.h"

#include <poll.h>

#include <algorithm>
#include <charconv>
#include <tuple>

#include "portrecord/port_name.h"
#include "vornikctl/managed_objects.h"

namespace vornik::ctl {
namespace {

using Properties = std::map<std::string, sdbus::Variant>;
using Clock = std::chrono::steady_clock;

constexpr const char* kName = "de.vornik.Vornik1";
constexpr const char* kRoot = "/de/vornik/Vornik1";
constexpr const char* kManager = "de.vornik.Vornik1.Manager";
constexpr const char* kAdapter = "de.vornik.Vornik1.Adapter";
constexpr const char* kSettings = "de.vornik.Vornik1.Settings";
constexpr const char* kDevice = "de.vornik.Vornik1.Device";
constexpr const char* kService = "de.vornik.Vornik1.Service";
constexpr const char* kPort = "de.vornik.Vornik1.Port";
constexpr const char* kOwnService = "de.vornik.Vornik1.OwnService";
constexpr const char* kConnection = "de.vornik.Vornik1.Connection";
constexpr const char* kPairing = "de.vornik.Vornik1.Pairing";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kBus = "org.freedesktop.DBus";
const std::string kAdapterPath = std::string(kRoot) + "/adapter";
const std::string kSettingsPath = std::string(kRoot) + "/settings";

// A search runs its inquiry, the names and the services' queries; a query ends in seconds.
constexpr std::chrono::seconds kSearchPatience{300};
// Also bounds how long PortDevicePath waits for a port's object to appear.
constexpr std::chrono::seconds kQueryPatience{30};
// The connection test waits for the link and the device's answer; an install writes the
// registry and has the driver read its ports anew.
constexpr std::chrono::seconds kTestTimeout{120};
constexpr std::chrono::seconds kInstallTimeout{60};

const char* const kNotRunningText = "Vornik läuft nicht (niemand bietet de.vornik.Vornik1 auf dem Sitzungsbus an).";
const char* const kGoneText = "Vornik wurde beendet.";

// Maps a bus error to a status. Errors under the program's own name keep their name and message as
// a program error, and a name with no owner means not running. An unknown object becomes the
// not-found program error. Anything else is a bus error whose text is the error name, with the
// message appended when there is one.
CallStatus FromError(const sdbus::Error& error) {
  const std::string& name = error.getName();
  if (name.starts_with(std::string(kName) + ".Error.")) return CallStatus::ProgramError(name, error.getMessage());
  if (name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner") {
    return CallStatus::NotRunning(kNotRunningText);
  }
  if (name == "org.freedesktop.DBus.Error.UnknownObject") {
    return CallStatus::ProgramError(kErrorNotFound, "Das Objekt gibt es nicht mehr.");
  }
  if (name == "org.freedesktop.DBus.Error.UnknownMethod") {
    return CallStatus::BusError("Vornik bietet das auf dem Bus nicht an (" + error.getMessage() + ")");
  }
  return CallStatus::BusError(error.getMessage().empty() ? name : name + ": " + error.getMessage());
}

// "/…/device/dev_00_80_37_1F_22_5B/service12" → 12; services without a number go last.
std::size_t ServiceNumber(const std::string& path) {
  // rfind gives npos when there is no '/', and npos + 1 wraps to 0, so the whole path becomes the
  // tail.
  const std::string tail = path.substr(path.rfind('/') + 1);
  // SIZE_MAX stays when the tail lacks the prefix or no digits follow, because from_chars leaves
  // the value untouched on failure; such services sort after the numbered ones.
  std::size_t number = SIZE_MAX;
  // 7 is the length of "service"; from_chars stops at the first non-digit, so "service12a" gives
  // 12.
  if (tail.starts_with("service")) std::from_chars(tail.data() + 7, tail.data() + tail.size(), number);
  return number;
}

// Sort key for ports: names that ParsePortName accepts come first (false sorts before true),
// ordered by index and then by text; names it rejects have index 0 and so sort by text alone.
std::tuple<bool, std::uint32_t, std::string> PortOrder(const std::string& name) {
  const std::optional<PortName> port = ParsePortName(name);
  return {!port, port ? port->Index() : 0, name};
}

std::string PathOf(const std::string& kind, const std::string& last) { return std::string(kRoot) + "/" + kind + "/" + last; }

// The object name of a device or pairing: "dev_00_02_EE_51_C4_A1".
std::string DeviceObjectName(const std::string& address) {
  // Replaces every '-' with '_', so "00-02-EE-51-C4-A1" becomes "dev_00_02_EE_51_C4_A1"; no other
  // character is changed.
  std::string name = "dev_" + address;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

}  // namespace

std::unique_ptr<DbusVornikClient> DbusVornikClient::Connect(CallStatus* status) {
  try {
    // The constructor is private, so std::make_unique cannot reach it; hence the bare new.
    return std::unique_ptr<DbusVornikClient>(new DbusVornikClient(sdbus::createSessionBusConnection()));
  } catch (const sdbus::Error& error) {
    *status = CallStatus::NotRunning("Keine Verbindung zum Sitzungsbus: " + error.getMessage());
    return nullptr;
  }
}

DbusVornikClient::DbusVornikClient(std::unique_ptr<sdbus::IConnection> bus) : bus_(std::move(bus)) {}

DbusVornikClient::~DbusVornikClient() = default;

// Every bus call of this class goes through here; exceptions other than sdbus::Error are not
// caught and reach the caller.
CallStatus DbusVornikClient::Call(const std::function<void()>& call) {
  try {
    call();
    return CallStatus::Ok();
  } catch (const sdbus::Error& error) {
    return FromError(error);
  }
}

std::unique_ptr<sdbus::IProxy> DbusVornikClient::Proxy(const std::string& path) {
  return sdbus::createProxy(*bus_, kName, path);
}

CallStatus DbusVornikClient::Objects(ProgramObjects* objects) {
  // Services are gathered per device path with their number and attached to the devices only after
  // the whole reply is read, since a service's object may come before or after its device's.
  std::map<std::string, std::vector<std::pair<std::size_t, ServiceRecord>>> services;  // by device path
  ProgramObjects read;
  // Called once per object and interface; interfaces not named here are ignored.
  const auto take = [&](const std::string& path, const std::string& interface, const BusProperties& properties) {
    const auto text = [&](const char* name) { return BusGet<std::string>(properties, name); };
    const auto flag = [&](const char* name) { return BusGet<bool>(properties, name); };
    if (interface == kAdapter) {
      read.adapter = {text("Name"), flag("Searching")};
    } else if (interface == kDevice) {
      read.devices.push_back({path, text("Address"), text("Name"), BusGet<std::uint32_t>(properties, "Class"),
                              BusGet<std::uint32_t>(properties, "ConnectionState"), flag("Installed"), {}});
    } else if (interface == kService) {
      // A service without a Device property is assigned to its parent path, e.g.
      // ".../dev_X/service3" to ".../dev_X".
      const std::string device = BusGet<std::string>(properties, "Device", path.substr(0, path.rfind('/')));
      services[device].emplace_back(ServiceNumber(path), ServiceRecord{path, text("Name"), text("Uuid"), text("Port")});
    } else if (interface == kPort) {
      read.ports.push_back({text("Name"), text("Service"), text("DevicePath"), text("Address"), text("DeviceName"),
                            flag("Authentication"), flag("Encryption"), flag("Open")});
    } else if (interface == kOwnService) {
      // Own services are listed among the ports, marked own, with only name, service and device
      // path filled in.
      PortRecord own;
      own.name = text("Name");
      own.service = text("Service");
      own.device_path = text("DevicePath");
      own.own = true;
      read.ports.push_back(std::move(own));
    } else if (interface == kConnection) {
      read.connections.push_back({text("Port"), BusGet<std::map<std::string, std::string>>(properties, "Cells")});
    } else if (interface == kPairing) {
      read.pairings.push_back({text("Address"), text("Name")});
    }
  };
  const CallStatus status = Call([&] {
    const std::unique_ptr<sdbus::IProxy> root = Proxy(kRoot);
    sdbus::MethodReply reply = root->callMethod(root->createMethodCall(kObjectManager, "GetManagedObjects"));
    ReadManagedObjects(reply, take);
  });
  // On failure `*objects` stays as it was, because `read` is moved in only after success.
  if (!status.ok()) return status;
  *objects = std::move(read);
  // Services whose device path matches no device are dropped. stable_sort keeps the reply's order
  // among services of equal number, such as several without a number.
  for (DeviceRecord& device : objects->devices) {
    auto& listed = services[device.path];
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [number, service] : listed) device.services.push_back(std::move(service));
  }
  // Ports and connections are both ordered by PortOrder of their port name.
  std::stable_sort(objects->ports.begin(), objects->ports.end(),
                   [](const PortRecord& a, const PortRecord& b) { return PortOrder(a.name) < PortOrder(b.name); });
  std::stable_sort(objects->connections.begin(), objects->connections.end(),
                   [](const ConnectionRecord& a, const ConnectionRecord& b) { return PortOrder(a.port) < PortOrder(b.port); });
  return CallStatus::Ok();
}

// Sets itself up only once; later calls just report whether the program is still present. Both
// matches are added before GetNameOwner is asked, so that an owner change right after the answer
// is still caught.
CallStatus DbusVornikClient::WatchOwner() {
  if (owner_match_) return present_ ? CallStatus::Ok() : CallStatus::NotRunning(kGoneText);
  owner_match_ = bus_->addMatch(
      std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                  "member='NameOwnerChanged',arg0='") + kName + "'",
      [this](sdbus::Message& message) {
        // The rule names the bus as sender, but anyone may send the same signal to us directly.
        if (message.getSender() != kBus) return;
        std::string name, old_owner, new_owner;
        try {
          // The arguments are the name, the old owner and the new owner; a signal of another form
          // is ignored.
          message >> name >> old_owner >> new_owner;
        } catch (const sdbus::Error&) {
          return;
        }
        // Any new owner other than the one learned, including none when the program exits, marks
        // it gone; present_ never turns true again.
        if (name == kName && new_owner != owner_) present_ = false;
      });
  // Takes every signal the program sends under its root path; FromProgram drops those whose sender
  // is not the learned owner.
  signal_match_ = bus_->addMatch(
      std::string("type='signal',sender='") + kName + "',path_namespace='" + kRoot + "'",
      [this](sdbus::Message& message) {
        // Added paths are noted before the wait's handler runs, so a handler may already find the
        // new object in added_.
        if (!FromProgram(message)) return;
        NoteAdded(message);
        if (on_signal_) on_signal_(message);
      });
  const CallStatus status = Call([&] {
    sdbus::createProxy(*bus_, kBus, "/org/freedesktop/DBus")
        ->callMethod("GetNameOwner")
        .onInterface(kBus)
        .withArguments(std::string(kName))
        .storeResultsTo(owner_);
  });
  // A failed GetNameOwner, e.g. when the name has no owner, marks the program absent, so later
  // watched calls return NotRunning at once.
  if (!status.ok()) present_ = false;
  return status;
}

void DbusVornikClient::NoteAdded(sdbus::Message& message) {
  if (message.getMemberName() != "InterfacesAdded" || message.getInterfaceName() != kObjectManager) return;
  sdbus::ObjectPath path;
  try {
    message >> path;
  } catch (const sdbus::Error&) {
    return;
  }
  // Rewinds so that on_signal_ can read the message again from its start.
  message.rewind(true);
  added_.insert(path);
}

bool DbusVornikClient::FromProgram(const sdbus::Message& message) const {
  // Until GetNameOwner has answered, owner_ is empty and every signal is dropped.
  return present_ && !owner_.empty() && message.getSender() == owner_;
}

int DbusVornikClient::Descriptor() const { return bus_->getEventLoopPollData().fd; }
short DbusVornikClient::Events() const { return bus_->getEventLoopPollData().events; }
int DbusVornikClient::TimeoutMs() const { return bus_->getEventLoopPollData().getPollTimeout(); }

void DbusVornikClient::Process() {
  try {
    // Dispatches queued messages until none is left; it never waits for new ones.
    while (bus_->processPendingRequest()) {
    }
  } catch (const sdbus::Error&) {
    present_ = false;  // the connection broke: the program is out of reach
  }
}

CallStatus DbusVornikClient::ProcessUntil(const std::function<bool()>& done, Clock::time_point deadline,
                                          const std::string& too_late) {
  // Processes once first, so that messages already queued count before `done` is first checked.
  Process();
  while (!done()) {
    if (!present_) return CallStatus::NotRunning(kGoneText);
    // Milliseconds left, rounded up: 0.4 ms left gives 1, so the last short wait still happens.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return CallStatus::Timeout(too_late);
    const int bus_timeout = TimeoutMs();
    pollfd descriptor{Descriptor(), Events(), 0};
    // Waits no longer than the deadline or the connection's own timeout: with a bus timeout of -1
    // and 1500 ms left it waits 1500, and with a bus timeout of 25 it waits 25. A poll cut short
    // by a signal just leads to the next round.
    const int wait = bus_timeout < 0 ? static_cast<int>(left) : std::min(bus_timeout, static_cast<int>(left));
    ::poll(&descriptor, 1, wait);
    Process();
  }
  return CallStatus::Ok();
}

// A Searching that is not a bool reads as false.
CallStatus DbusVornikClient::SearchingNow(bool* searching) {
  return Call([&] {
    const sdbus::Variant value = Proxy(kAdapterPath)->getProperty("Searching").onInterface(kAdapter);
    *searching = value.containsValueOfType<bool>() && value.get<bool>();
  });
}

CallStatus DbusVornikClient::StartSearch() {
  // The owner is watched before the call, so the Searching changes that the call causes are caught
  // by the match.
  if (const CallStatus status = WatchOwner(); !status.ok()) return status;
  return Call([&] { Proxy(kAdapterPath)->callMethod("StartSearch").onInterface(kAdapter); });
}

// Replaces whatever on_signal_ held, including an agent observer's handler. A false Searching seen
// before any true one is ignored, so a search that has not yet begun is not taken as ended.
void DbusVornikClient::FollowSearching(bool* began, bool* ended) {
  on_signal_ = [began, ended](sdbus::Message& message) {
    if (message.getPath() != kAdapterPath || message.getMemberName() != "PropertiesChanged") return;
    std::string interface;
    Properties changed;
    try {
      message >> interface >> changed;
    } catch (const sdbus::Error&) {
      return;
    }
    const auto searching = changed.find("Searching");
    // Changes of other interfaces, or ones without a bool Searching, are ignored.
    if (interface != kAdapter || searching == changed.end() || !searching->second.containsValueOfType<bool>()) return;
    if (searching->second.get<bool>()) {
      *began = true;
    } else if (*began) {
      *ended = true;
    }
  };
}

// Ends with Ok only once a search has been seen to run and then stop; if none runs and none
// begins, it waits the whole kSearchPatience and then times out.
CallStatus DbusVornikClient::WaitForSearchEnd() {
  if (const CallStatus status = WatchOwner(); !status.ok()) return status;
  // Searching must be seen true, then false: a search that StartSearch asked for may begin only
  // after the call's answer, and the changes that came meanwhile wait in the connection's queue.
  bool began = false;
  bool ended = false;
  FollowSearching(&began, &ended);
  bool now = false;
  CallStatus status = SearchingNow(&now);
  if (status.ok()) {
    // A search already running when read counts as begun, so its fall to false ends the wait; the
    // handler was set before the read, so no change after it is lost.
    began = began || now;
    status = ProcessUntil([&] { return ended; }, Clock::now() + kSearchPatience,
                          "Die Suche ist nicht rechtzeitig zu Ende gegangen.");
  }
  // Reset on every path, because the handler points at this call's locals.
  on_signal_ = nullptr;
  return status;
}

CallStatus DbusVornikClient::QueryServices(const std::string& device_path) {
  if (const CallStatus status = WatchOwner(); !status.ok()) return status;
  // The query has ended when the device's services are listed anew or, for a query that found
  // none, when Searching (true while a query runs) falls back.
  const std::string below = device_path + "/";
  // Forgets earlier additions, so only objects listed after this point can end the wait.
  added_.clear();
  bool began = false;
  bool ended = false;
  FollowSearching(&began, &ended);
  const auto done = [&] {
    // An added ".../dev_X/service1" ends the wait for ".../dev_X"; the trailing slash keeps
    // ".../dev_X2/service1" from matching.
    return ended || std::any_of(added_.begin(), added_.end(),
                                [&](const std::string& path) { return path.starts_with(below); });
  };
  CallStatus status = Call([&] { Proxy(device_path)->callMethod("QueryServices").onInterface(kDevice); });
  bool now = false;
  if (status.ok()) status = SearchingNow(&now);
  if (status.ok()) {
    began = began || now;
    // The timeout text is empty because a timeout is turned into Ok below.
    status = ProcessUntil(done, Clock::now() + kQueryPatience, "");
    // A query whose end went unseen lists what the program has by then.
    if (status.kind == CallStatus::Kind::kTimeout) status = CallStatus::Ok();
  }
  on_signal_ = nullptr;
  return status;
}

CallStatus DbusVornikClient::Install(const std::string& service_path, const InstallOptions& options, std::string* port) {
  // Followed from before the call: the port's object may come after the call's answer.
  if (const CallStatus status = WatchOwner(); !status.ok()) return status;
  // Options go as a dictionary of variants. Port is sent only when one is given, and the reply's
  // string is stored into `*port`.
  std::map<std::string, sdbus::Variant> arguments = {{"Authentication", sdbus::Variant(options.authentication)},
                                                     {"Encryption", sdbus::Variant(options.encryption)},
                                                     {"Confirm", sdbus::Variant(options.confirm)}};
  if (options.port) arguments["Port"] = sdbus::Variant(*options.port);
  return Call([&] {
    Proxy(service_path)
        ->callMethod("Install")
        .onInterface(kService)
        .withTimeout(kInstallTimeout)
        .withArguments(arguments)
        .storeResultsTo(*port);
  });
}

CallStatus DbusVornikClient::PortDevicePath(const std::string& port, std::string* path) {
  const std::string object = PathOf("port", port);
  const auto read = [&] {
    return Call([&] {
      // A DevicePath that is not a string reads as empty.
      const sdbus::Variant value = Proxy(object)->getProperty("DevicePath").onInterface(kPort);
      *path = value.containsValueOfType<std::string>() ? value.get<std::string>() : std::string();
    });
  };
  CallStatus status = read();
  // Only a not-found error starts the wait for the port's object. The wait depends on the matches
  // of an earlier WatchOwner, as Install sets up; without them added_ gets nothing and the wait
  // can only time out.
  if (status.kind == CallStatus::Kind::kProgramError && status.name == kErrorNotFound) {
    // The program lists a port that a call installed once its loop is free after the answer.
    status = ProcessUntil([&] { return added_.contains(object); }, Clock::now() + kQueryPatience,
                          "Vornik zeigt den Port " + port + " nicht an.");
    // Read again once the object has been seen.
    if (status.ok()) status = read();
  }
  return status;
}

CallStatus DbusVornikClient::UninstallPort(const std::string& port, bool confirm) {
  // Uninstall takes a dictionary that holds only Confirm.
  const std::map<std::string, sdbus::Variant> arguments = {{"Confirm", sdbus::Variant(confirm)}};
  return Call([&] {
    Proxy(PathOf("port", port))->callMethod("Uninstall").onInterface(kPort).withTimeout(kInstallTimeout).withArguments(arguments);
  });
}

CallStatus DbusVornikClient::UninstallOwnService(const std::string& port, bool confirm) {
  const std::map<std::string, sdbus::Variant> arguments = {{"Confirm", sdbus::Variant(confirm)}};
  return Call([&] {
    Proxy(PathOf("ownservice", port))
        ->callMethod("Uninstall")
        .onInterface(kOwnService)
        .withTimeout(kInstallTimeout)
        .withArguments(arguments);
  });
}

CallStatus DbusVornikClient::TestPort(const std::string& port, TestResult* result) {
  return Call([&] {
    // The reply's two values go into result->connected and result->message, in that order.
    Proxy(PathOf("port", port))
        ->callMethod("Test")
        .onInterface(kPort)
        .withTimeout(kTestTimeout)
        .storeResultsTo(result->connected, result->message);
  });
}

CallStatus DbusVornikClient::ReloadPairings() {
  return Call([&] { Proxy(kRoot)->callMethod("ReloadPairings").onInterface(kManager); });
}

CallStatus DbusVornikClient::DeletePairing(const std::string& address) {
  // Pairing objects are named from the address the same way as device objects.
  return Call([&] { Proxy(PathOf("pairing", DeviceObjectName(address)))->callMethod("Delete").onInterface(kPairing); });
}

// Only bool and int32 values are kept; other property types are left out. `*settings` is cleared
// only after the call has succeeded.
CallStatus DbusVornikClient::Settings(std::map<std::string, SettingValue>* settings) {
  Properties properties;
  const CallStatus status = Call([&] {
    Proxy(kSettingsPath)->callMethod("GetAll").onInterface(kProperties).withArguments(std::string(kSettings)).storeResultsTo(properties);
  });
  if (!status.ok()) return status;
  settings->clear();
  for (const auto& [name, value] : properties) {
    if (value.containsValueOfType<bool>()) {
      (*settings)[name] = value.get<bool>();
    } else if (value.containsValueOfType<std::int32_t>()) {
      (*settings)[name] = value.get<std::int32_t>();
    }
  }
  return CallStatus::Ok();
}

CallStatus DbusVornikClient::SetSetting(const std::string& name, const SettingValue& value) {
  // Sends whichever alternative the SettingValue holds, as a variant of that type.
  const sdbus::Variant variant = std::visit([](const auto& held) { return sdbus::Variant(held); }, value);
  return Call([&] { Proxy(kSettingsPath)->setProperty(name).onInterface(kSettings).toValue(variant); });
}

CallStatus DbusVornikClient::SetPin(const std::string& pin) {
  return Call([&] { Proxy(kSettingsPath)->callMethod("SetPin").onInterface(kSettings).withArguments(pin); });
}

CallStatus DbusVornikClient::SetLocalName(const std::string& name) {
  return Call([&] { Proxy(kAdapterPath)->callMethod("SetName").onInterface(kAdapter).withArguments(name); });
}

// Shares on_signal_ with the search and query waits, so each replaces what the other set; a null
// observer clears it.
void DbusVornikClient::SetAgentObserver(AgentObserver* observer) {
  observer_ = observer;
  if (observer_ == nullptr) {
    on_signal_ = nullptr;
    return;
  }
  on_signal_ = [this](sdbus::Message& message) {
    if (message.getPath() != kRoot || message.getInterfaceName() != kManager) return;
    const std::string member = message.getMemberName();
    try {
      // PinRequested and AuthorizationRequested carry the id, address and name in that order;
      // RequestEnded carries only the id.
      if (member == "PinRequested" || member == "AuthorizationRequested") {
        AgentRequest request;
        request.kind = member == "PinRequested" ? AgentRequest::Kind::kPin : AgentRequest::Kind::kAuthorization;
        message >> request.id >> request.address >> request.name;
        observer_->Requested(request);
      } else if (member == "RequestEnded") {
        std::uint32_t id = 0;
        message >> id;
        observer_->RequestEnded(id);
      }
    } catch (const sdbus::Error&) {
      // A signal of another form than the interface's is not the program's request.
    }
  };
}

CallStatus DbusVornikClient::RegisterAgent() {
  // Watched first, so that the request signals following registration are taken.
  if (const CallStatus status = WatchOwner(); !status.ok()) return status;
  return Call([&] { Proxy(kRoot)->callMethod("RegisterAgent").onInterface(kManager); });
}

CallStatus DbusVornikClient::UnregisterAgent() {
  return Call([&] { Proxy(kRoot)->callMethod("UnregisterAgent").onInterface(kManager); });
}

CallStatus DbusVornikClient::AnswerPin(std::uint32_t id, const std::string& pin) {
  return Call([&] { Proxy(kRoot)->callMethod("AnswerPin").onInterface(kManager).withArguments(id, pin); });
}

CallStatus DbusVornikClient::RefusePin(std::uint32_t id) {
  return Call([&] { Proxy(kRoot)->callMethod("RefusePin").onInterface(kManager).withArguments(id); });
}

CallStatus DbusVornikClient::Authorize(std::uint32_t id, bool allow) {
  return Call([&] { Proxy(kRoot)->callMethod("Authorize").onInterface(kManager).withArguments(id, allow); });
}

}  // namespace vornik::ctl
