/*
 * Runs a private dbus-daemon in a temporary folder, points DBUS_SYSTEM_BUS_ADDRESS at it, and
 * starts python3-dbusmock's bluez5 template there as a child process that takes the name
 * org.bluez. A control connection, made once the bus accepts connections, carries every later
 * call: each helper builds a fresh proxy and invokes a method of org.bluez.Mock,
 * org.freedesktop.DBus.Mock or the agent and profile mock interfaces. Starting, replacing and
 * stopping the daemon compare the name's owner with the one before and wait with Eventually,
 * because a spawned process takes the name some time after it starts. The destructor drops the
 * control connection before it signals the children.
 */
#include "bluez/mock_bluez_daemon.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <tuple>
#include <vector>

#include "platform/eventually.h"
#include "platform/process_spawn.h"
#include "platform/win_error.h"

namespace vornik::bluez {
namespace {

constexpr const char* kMockInterface = "org.bluez.Mock";
constexpr const char* kObjectMockInterface = "org.freedesktop.DBus.Mock";
constexpr const char* kAgentMockInterface = "org.bluez.AgentMock";
constexpr const char* kProfileMockInterface = "org.bluez.ProfileMock";

// Reduces SpawnProcess's error code to success or failure; the child's process id comes back
// through `pid`.
bool Spawn(const std::vector<std::string>& argv, pid_t* pid) {
  return SpawnProcess(argv, pid) == kErrorSuccess;
}

}  // namespace

MockBluezDaemon::MockBluezDaemon() {
  // Without a temporary folder there is no place for the bus socket, and ready_ keeps its false
  // default.
  if (root_.path().empty()) return;
  const std::filesystem::path socket = root_.path() / "system_bus";
  // The bus listens on a socket named system_bus inside root_'s folder.
  address_ = "unix:path=" + socket.string();
  // --nofork keeps dbus-daemon in the spawned process itself, so bus_pid_ is the process the
  // destructor must end.
  if (!Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_}, &bus_pid_)) {
    return;
  }
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
  // The socket may exist a moment before the bus listens on it.
  const bool connected = testing::Eventually([&] {
    try {
      // Each attempt throws sdbus::Error until the bus accepts connections, and Eventually retries
      // it.
      control_ = sdbus::createSystemBusConnection();
      return true;
    } catch (const sdbus::Error&) {
      return false;
    }
  });
  // StartDaemon runs only once control_ exists, because every step of it uses that connection.
  ready_ = connected && StartDaemon();
}

MockBluezDaemon::~MockBluezDaemon() {
  // Dropped before the bus process is signalled.
  control_.reset();
  // StopDaemon sets daemon_pid_ to 0, so a daemon already ended is not signalled again.
  if (daemon_pid_ > 0) {
    ::kill(daemon_pid_, SIGTERM);
    ::kill(daemon_pid_, SIGCONT);  // one a test left stopped
  }
  if (bus_pid_ > 0) ::kill(bus_pid_, SIGTERM);
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

bool MockBluezDaemon::StartDaemon() {
  // A new daemon takes the name over from one that runs, as a restarted one would.
  const std::string before = NameOwner();
  // Each daemon writes its own log (daemon1.log, daemon2.log, and so on), so a replacement leaves
  // its predecessor's log intact.
  const std::string log = "daemon" + std::to_string(++daemons_started_) + ".log";
  // Overwrites daemon_pid_; ReplaceDaemon saves the previous id before calling.
  if (!Spawn({DEBIAN_PYTHON, "-m", "dbusmock", "--system", "--template", "bluez5", "--logfile",
              (root_.path() / log).string()},
             &daemon_pid_)) return false;
  // An empty owner means none holds the name yet; an owner equal to `before` means the old daemon
  // still holds it.
  if (!testing::Eventually([&] {
        const std::string owner = NameOwner();
        return !owner.empty() && owner != before;
      })) {
    return false;
  }
  // The agent calls and the profile manager that calls back, on top of the template's.
  for (const char* extra : {MOCK_AGENT_TEMPLATE, MOCK_PROFILES_TEMPLATE}) {
    // AddTemplate on the root object loads each extra template into the running mock; a failing
    // call throws sdbus::Error rather than making StartDaemon return false.
    sdbus::createProxy(*control_, "org.bluez", "/")
        ->callMethod("AddTemplate")
        .onInterface(kObjectMockInterface)
        .withArguments(std::string(extra), std::map<std::string, sdbus::Variant>{});
  }
  return true;
}

bool MockBluezDaemon::ReplaceDaemon() {
  // Saved because StartDaemon overwrites daemon_pid_; the old daemon is ended only after the new
  // one owns the name, so the name is never without an owner in between.
  const pid_t old = daemon_pid_;
  if (!StartDaemon()) return false;
  if (old > 0) ::kill(old, SIGTERM);
  return true;
}

pid_t MockBluezDaemon::ReplaceWithQuietDaemon() {
  const std::string before = NameOwner();
  const pid_t old = daemon_pid_;
  // The quiet daemon is spawned on its own, without the bluez5 template or the extra templates.
  if (!Spawn({DEBIAN_PYTHON, QUIET_DAEMON}, &daemon_pid_)) return 0;
  if (!testing::Eventually([&] {
        const std::string owner = NameOwner();
        return !owner.empty() && owner != before;
      })) {
    // The old daemon is left running when the new one does not take the name.
    return 0;
  }
  if (old > 0) ::kill(old, SIGTERM);
  return daemon_pid_;
}

std::string MockBluezDaemon::NameOwner() {
  std::string owner;
  // Any sdbus::Error from GetNameOwner, not only a missing owner, yields the empty string.
  try {
    sdbus::createProxy(*control_, "org.freedesktop.DBus", "/org/freedesktop/DBus")
        ->callMethod("GetNameOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(std::string("org.bluez"))
        .storeResultsTo(owner);
  } catch (const sdbus::Error&) {
    return {};  // nobody owns the name
  }
  return owner;
}

bool MockBluezDaemon::StopDaemon() {
  if (daemon_pid_ <= 0) return false;
  ::kill(daemon_pid_, SIGTERM);
  // Cleared at once, so neither the destructor nor a second StopDaemon signals the ended process.
  daemon_pid_ = 0;
  // True once the bus reports that org.bluez has no owner.
  return DaemonOwnsName(false);
}

bool MockBluezDaemon::DaemonOwnsName(bool owned) {
  // A single proxy serves every poll that Eventually makes.
  auto bus = sdbus::createProxy(*control_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  return testing::Eventually([&] {
    bool has_owner = false;
    // An error in this call is not caught here and propagates out of the wait.
    bus->callMethod("NameHasOwner").onInterface("org.freedesktop.DBus").withArguments("org.bluez").storeResultsTo(has_owner);
    return has_owner == owned;
  });
}

std::string MockBluezDaemon::AddAdapter(const std::string& name, const std::string& alias) {
  std::string path;
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("AddAdapter").onInterface(kMockInterface).withArguments(name, alias).storeResultsTo(path);
  return path;
}

void MockBluezDaemon::RemoveAdapter(const std::string& name) {
  sdbus::createProxy(*control_, "org.bluez", "/")->callMethod("RemoveAdapter").onInterface(kMockInterface).withArguments(name);
}

std::string MockBluezDaemon::AddDevice(const std::string& adapter, const std::string& address,
                                       const std::string& name) {
  std::string path;
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("AddDevice").onInterface(kMockInterface).withArguments(adapter, address, name).storeResultsTo(path);
  return path;
}

// Goes through the adapter's own Adapter1 interface, not the mock's, just as a client would remove
// a device.
void MockBluezDaemon::RemoveDevice(const std::string& adapter_path, const std::string& device_path) {
  sdbus::createProxy(*control_, "org.bluez", adapter_path)
      ->callMethod("RemoveDevice").onInterface("org.bluez.Adapter1").withArguments(sdbus::ObjectPath(device_path));
}

void MockBluezDaemon::UpdateProperties(const std::string& path, const std::string& interface,
                                       const std::map<std::string, sdbus::Variant>& properties) {
  sdbus::createProxy(*control_, "org.bluez", path)
      ->callMethod("UpdateProperties").onInterface(kObjectMockInterface).withArguments(interface, properties);
}

sdbus::Variant MockBluezDaemon::Property(const std::string& path, const std::string& interface,
                                         const std::string& name) {
  return sdbus::createProxy(*control_, "org.bluez", path)->getProperty(name).onInterface(interface);
}

std::vector<std::string> MockBluezDaemon::Calls(const std::string& path) {
  // Each recorded call arrives as a number, the method name and its arguments; only the names are
  // kept, in the order the mock returns them.
  std::vector<sdbus::Struct<std::uint64_t, std::string, std::vector<sdbus::Variant>>> calls;
  sdbus::createProxy(*control_, "org.bluez", path)
      ->callMethod("GetCalls").onInterface(kObjectMockInterface).storeResultsTo(calls);
  std::vector<std::string> names;
  for (const auto& call : calls) names.push_back(std::get<1>(call));
  return names;
}

void MockBluezDaemon::PairDevice(const std::string& adapter, const std::string& address) {
  constexpr std::uint32_t kPhoneClass = 0x5A020C;
  // The class value is passed as a signed 32-bit integer, which fixes the argument type the call
  // sends.
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("PairDevice").onInterface(kMockInterface).withArguments(adapter, address, std::int32_t{kPhoneClass});
}

void MockBluezDaemon::AskPinCode(const std::string& device) {
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("AskPinCode").onInterface(kAgentMockInterface).withArguments(sdbus::ObjectPath(device));
}

void MockBluezDaemon::AskPasskey(const std::string& device) {
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("AskPasskey").onInterface(kAgentMockInterface).withArguments(sdbus::ObjectPath(device));
}

void MockBluezDaemon::AskConfirmation(const std::string& device, std::uint32_t passkey) {
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("AskConfirmation").onInterface(kAgentMockInterface).withArguments(sdbus::ObjectPath(device), passkey);
}

void MockBluezDaemon::AskAuthorizeService(const std::string& device, const std::string& uuid) {
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("AskAuthorizeService").onInterface(kAgentMockInterface).withArguments(sdbus::ObjectPath(device), uuid);
}

void MockBluezDaemon::TellAgent(const std::string& method) {
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("TellAgent").onInterface(kAgentMockInterface).withArguments(method);
}

std::vector<std::string> MockBluezDaemon::AgentAnswers() {
  std::vector<std::string> answers;
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("Answers").onInterface(kAgentMockInterface).storeResultsTo(answers);
  return answers;
}

std::pair<std::string, std::string> MockBluezDaemon::DefaultAgent() {
  std::string owner;
  std::string path;
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("DefaultAgent").onInterface(kAgentMockInterface).storeResultsTo(owner, path);
  return {owner, path};
}

void MockBluezDaemon::SetDevicePin(const std::string& device, const std::string& pin) {
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("SetDevicePin").onInterface(kAgentMockInterface).withArguments(sdbus::ObjectPath(device), pin);
}

void MockBluezDaemon::SetDeviceUuids(const std::string& device_path, const std::vector<std::string>& uuids) {
  UpdateProperties(device_path, "org.bluez.Device1", {{"UUIDs", sdbus::Variant(uuids)}});
}

std::vector<MockBluezDaemon::Registration> MockBluezDaemon::Registrations() {
  std::vector<sdbus::Struct<std::string, std::string, std::map<std::string, sdbus::Variant>>> found;
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("Registrations").onInterface(kProfileMockInterface).storeResultsTo(found);
  std::vector<Registration> registrations;
  for (const auto& entry : found) {
    // Unpacks each returned struct in the order path, UUID, options.
    registrations.push_back({std::get<0>(entry), std::get<1>(entry), std::get<2>(entry)});
  }
  return registrations;
}

UniqueFd MockBluezDaemon::TakeRemoteEnd(const std::string& device_path, const std::string& uuid) {
  sdbus::UnixFd end;
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("TakeRemoteEnd").onInterface(kProfileMockInterface).withArguments(device_path, uuid).storeResultsTo(end);
  // release() hands the descriptor from sdbus::UnixFd to UniqueFd, so it stays open after `end`
  // goes out of scope.
  return UniqueFd(end.release());
}

UniqueFd MockBluezDaemon::IncomingConnection(const std::string& device_path, const std::string& uuid) {
  sdbus::UnixFd end;
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("IncomingConnection").onInterface(kProfileMockInterface).withArguments(device_path, uuid).storeResultsTo(end);
  // The same ownership handover as in TakeRemoteEnd.
  return UniqueFd(end.release());
}

void MockBluezDaemon::RequestDisconnection(const std::string& device_path, const std::string& uuid) {
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("RequestDisconnection").onInterface(kProfileMockInterface).withArguments(device_path, uuid);
}

void MockBluezDaemon::FailNextConnect(const std::string& device_path, const std::string& error_name,
                                      const std::string& message) {
  sdbus::createProxy(*control_, "org.bluez", "/")
      ->callMethod("FailNextConnect").onInterface(kProfileMockInterface).withArguments(device_path, error_name, message);
}

}  // namespace vornik::bluez
