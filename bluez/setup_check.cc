/*
 * Runs the lasting-change-free setup check and reports each finding as a line, with faults marked.
 * It connects to the system bus, lists the daemon's managed objects to find adapters and their
 * radio switches, and judges the chosen adapter. It then test-registers an agent and a profile at
 * a fixed object path and withdraws each at once. A missing bus or daemon ends the check early,
 * yet every path ends with the line about a running driver. session_would_work is true only when
 * at least one line exists and none is a fault.
 */
#include "bluez/setup_check.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <utility>

#include "bluez/bluez_bus.h"
#include "bluez/radio_switch.h"
#include "driver/driver_presence.h"

namespace vornik::bluez {
namespace {

namespace fs = std::filesystem;
using Properties = std::map<std::string, sdbus::Variant>;
using Objects = std::map<sdbus::ObjectPath, std::map<std::string, Properties>>;

constexpr char kAdapterInterface[] = "org.bluez.Adapter1";
constexpr char kCheckPath[] = "/org/vornik/kolvo/check";
constexpr char kSerialPortUuid[] = "00001101-0000-1000-8000-00805f9b34fb";

// BlueZ gives its adapters the Linux Foundation's device id with its own version as the device
// number (major and minor as two hex bytes, "usb:v1D6Bp0246d0542" for 5.66) unless the machine's
// configuration names another; empty then.
std::string DaemonVersionOf(const std::string& modalias) {
  // regex_match needs the whole modalias to fit the form, so another vendor or trailing text gives
  // an empty version. With icase, lowercase hex is accepted too, and stoi in base 16 reads it.
  static const std::regex form("usb:v1D6Bp[0-9A-F]{4}d([0-9A-F]{2})([0-9A-F]{2})", std::regex::icase);
  std::smatch match;
  if (!std::regex_match(modalias, match, form)) return {};
  return std::to_string(std::stoi(match[1].str(), nullptr, 16)) + "." +
         std::to_string(std::stoi(match[2].str(), nullptr, 16));
}

template <typename T>
T PropertyOr(const Properties& properties, const std::string& name, T fallback) {
  const auto found = properties.find(name);
  if (found == properties.end()) return fallback;
  try {
    return found->second.get<T>();
  } catch (const sdbus::Error&) {
    return fallback;
  }
}

struct Adapter {
  std::string name;  // "hci0"
  std::string address;
  bool powered = false;
  std::string daemon_version;
  std::optional<RadioSwitch> radio_switch;
};

std::vector<Adapter> AdaptersOf(const Objects& objects, const fs::path& rfkill) {
  std::vector<Adapter> adapters;
  for (const auto& [path, interfaces] : objects) {
    const auto adapter = interfaces.find(kAdapterInterface);
    if (adapter == interfaces.end()) continue;
    const std::string& text = path;
    Adapter found;
    // The adapter name is the last path component. Without a slash, rfind returns npos and npos +
    // 1 wraps to 0, so the whole path is used.
    found.name = text.substr(text.rfind('/') + 1);
    found.address = PropertyOr<std::string>(adapter->second, "Address", "");
    found.powered = PropertyOr<bool>(adapter->second, "Powered", false);
    found.daemon_version = DaemonVersionOf(PropertyOr<std::string>(adapter->second, "Modalias", ""));
    found.radio_switch = RadioSwitchOf(rfkill, found.name);
    adapters.push_back(std::move(found));
  }
  return adapters;
}

std::string StateOf(const Adapter& adapter) {
  // A hard block is checked before a soft one, so a hard block hides a soft one in the line.
  std::string state = adapter.address + ", " + (adapter.powered ? "switched on" : "switched off");
  if (!adapter.radio_switch) return state + ", no radio switch listed";
  if (adapter.radio_switch->hard) return state + ", blocked by the machine's radio switch";
  if (adapter.radio_switch->soft) return state + ", blocked by rfkill (flight mode)";
  return state + ", radio switch not blocked";
}

// Whether the daemon takes a registration of ours, withdrawn again at once; empty when it does,
// else the daemon's refusal.
std::string Refusal(sdbus::IProxy& manager, const std::string& interface, const std::string& what,
                    const std::function<void(sdbus::MethodCall&)>& arguments) {
  try {
    // Registration and withdrawal share one try block, so an sdbus::Error from either call is
    // returned as the refusal text.
    sdbus::MethodCall call = manager.createMethodCall(interface, "Register" + what);
    arguments(call);
    manager.callMethod(call);
    // Withdrawal uses the same check path, so nothing of the check stays registered after a
    // successful pair of calls.
    manager.callMethod("Unregister" + what).onInterface(interface).withArguments(sdbus::ObjectPath(kCheckPath));
    return {};
  } catch (const sdbus::Error& error) {
    return error.getName() + ": " + error.getMessage();
  }
}

}  // namespace

bool SetupFindings::session_would_work() const {
  return !lines.empty() && std::none_of(lines.begin(), lines.end(), [](const CheckLine& line) { return line.fault; });
}

SetupFindings CheckSetup(const CheckPlaces& places) {
  SetupFindings findings;
  // say appends in call order, so the lines read in the order the checks run.
  const auto say = [&](bool fault, std::string text) { findings.lines.push_back({fault, std::move(text)}); };
  const auto say_driver = [&] {
    say(false, driver::DriverRunsBelow(places.root)
                   ? "a driver already serves " + places.root.string() + "; vornik runs on it, a second one would not start there"
                   : "no driver serves " + places.root.string() + " yet");
  };

  std::string bus_error;
  // On failure bus is null and bus_error holds the reason, which goes into the fault line.
  const std::unique_ptr<BluezBus> bus = BluezBus::ConnectToSystemBus(&bus_error);
  if (!bus) {
    say(true, "system bus: cannot be reached (" + bus_error + ")");
    say_driver();
    return findings;
  }
  say(false, "system bus: reached");

  Objects objects;
  try {
    sdbus::createProxy(bus->connection(), "org.bluez", "/")
        ->callMethod("GetManagedObjects")
        .onInterface("org.freedesktop.DBus.ObjectManager")
        .storeResultsTo(objects);
  } catch (const sdbus::Error& error) {
    // ServiceUnknown means no process owns the org.bluez name on the bus; any other error is shown
    // with its message.
    say(true, error.getName() == "org.freedesktop.DBus.Error.ServiceUnknown"
                  ? "Bluetooth daemon: does not run (start it: systemctl start bluetooth)"
                  : "Bluetooth daemon: does not answer (" + error.getMessage() + ")");
    say_driver();
    return findings;
  }
  const std::vector<Adapter> adapters = AdaptersOf(objects, places.rfkill);
  // The version shown comes from the first adapter whose modalias gave one.
  const auto told = std::find_if(adapters.begin(), adapters.end(),
                                 [](const Adapter& adapter) { return !adapter.daemon_version.empty(); });
  say(false, told != adapters.end() ? "Bluetooth daemon: BlueZ " + told->daemon_version + " runs"
                                    : "Bluetooth daemon: runs (its version is not told)");

  for (const Adapter& adapter : adapters) say(false, "adapter " + adapter.name + ": " + StateOf(adapter));
  // With no adapter named, the first adapter in object path order is chosen. When there are no
  // adapters, begin equals end and the no-adapter fault follows.
  const auto chosen = places.adapter.empty()
                          ? adapters.begin()
                          : std::find_if(adapters.begin(), adapters.end(),
                                         [&](const Adapter& adapter) { return adapter.name == places.adapter; });
  if (chosen == adapters.end()) {
    say(true, places.adapter.empty() ? "no adapter: plug one in" : "no adapter " + places.adapter + ": plug it in or name another with --adapter");
  } else if (chosen->radio_switch && chosen->radio_switch->hard) {
    say(true, chosen->name + " is blocked by the machine's radio switch: switch it on there");
  } else if (chosen->radio_switch && chosen->radio_switch->soft) {
    say(true, chosen->name + " is blocked by rfkill: rfkill unblock bluetooth (or leave flight mode)");
  } else if (!chosen->powered) {
    say(true, chosen->name + " is switched off: bluetoothctl power on");
  } else {
    say(false, "kolvo-bluez serves " + chosen->name);
  }

  const std::unique_ptr<sdbus::IProxy> manager = sdbus::createProxy(bus->connection(), "org.bluez", "/org/bluez");
  const std::string agent = Refusal(*manager, "org.bluez.AgentManager1", "Agent", [](sdbus::MethodCall& call) {
    call << sdbus::ObjectPath(kCheckPath) << std::string("KeyboardOnly");
  });
  // A non-empty refusal text is both the fault flag and part of the line.
  say(!agent.empty(), agent.empty() ? "agent: the daemon takes ours (PIN questions reach vornik)"
                                    : "agent: the daemon refuses ours (" + agent + ")");
  const std::string profile = Refusal(*manager, "org.bluez.ProfileManager1", "Profile", [](sdbus::MethodCall& call) {
    // The test profile is offered for the serial port UUID in the client role, and Refusal
    // withdraws it again right away.
    call << sdbus::ObjectPath(kCheckPath) << std::string(kSerialPortUuid)
         << std::map<std::string, sdbus::Variant>{{"Role", sdbus::Variant(std::string("client"))}};
  });
  say(!profile.empty(), profile.empty() ? "profiles: the daemon takes ours (ports and own services)"
                                        : "profiles: the daemon refuses ours (" + profile + ")");
  say_driver();
  return findings;
}

}  // namespace vornik::bluez
