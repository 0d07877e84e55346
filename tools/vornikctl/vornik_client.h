#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vornik::ctl {

// How a call to the running program ended. The program's own errors keep their D-Bus name and
// German message; every other failure is told apart only as far as a script needs it.
struct CallStatus {
  enum class Kind {
    kOk,
    kProgramError,  // a named error of the program: `name` and `message` as it sent them
    kNotRunning,    // nobody holds the program's name on the session bus
    kBusError,      // the bus failed, or the answer was not of the documented form
    kTimeout,       // what vornikctl waits for (a search's end) did not come in time
  };

  Kind kind = Kind::kOk;
  std::string name;
  std::string message;

  bool ok() const { return kind == Kind::kOk; }
  static CallStatus Ok() { return {}; }
  static CallStatus ProgramError(std::string name, std::string message) {
    return {Kind::kProgramError, std::move(name), std::move(message)};
  }
  static CallStatus NotRunning(std::string message) {
    return {Kind::kNotRunning, "", std::move(message)};
  }
  static CallStatus BusError(std::string message) { return {Kind::kBusError, "", std::move(message)}; }
  static CallStatus Timeout(std::string message) { return {Kind::kTimeout, "", std::move(message)}; }
};

// The program's named errors that vornikctl acts on.
inline constexpr const char* kErrorNotFound = "de.vornik.Vornik1.Error.NotFound";
inline constexpr const char* kErrorQuestion = "de.vornik.Vornik1.Error.Question";
inline constexpr const char* kErrorNotPossible = "de.vornik.Vornik1.Error.NotPossible";
inline constexpr const char* kErrorInvalidArgs = "de.vornik.Vornik1.Error.InvalidArgs";

struct ServiceRecord {
  std::string path;
  std::string name;
  std::string uuid;
  std::string port;  // empty when not installed
};

struct DeviceRecord {
  std::string path;
  std::string address;
  std::string name;
  std::uint32_t device_class = 0;
  std::uint32_t connection_state = 0;
  bool installed = false;
  std::vector<ServiceRecord> services;  // in the order of the last query
};

// A port with an installed remote service, or (`own`) with an own service, which has no device,
// security or state on the bus.
struct PortRecord {
  std::string name;  // "COM5"
  std::string service;
  std::string device_path;
  std::string address;
  std::string device_name;
  bool authentication = false;
  bool encryption = false;
  bool open = false;
  bool own = false;
};

struct ConnectionRecord {
  std::string port;
  std::map<std::string, std::string> cells;  // column heading → cell text
};

struct PairingRecord {
  std::string address;
  std::string name;
};

// What vornikctl uses of the local adapter: its local name (a setting) and whether it searches.
struct AdapterRecord {
  std::string name;
  bool searching = false;
};

// Everything the program's object manager lists, read in one call. Devices in the order of
// their object paths, ports by name.
struct ProgramObjects {
  AdapterRecord adapter;
  std::vector<DeviceRecord> devices;
  std::vector<PortRecord> ports;
  std::vector<ConnectionRecord> connections;
  std::vector<PairingRecord> pairings;
};

using SettingValue = std::variant<bool, std::int32_t, std::string>;

struct InstallOptions {
  std::optional<std::string> port;
  bool authentication = false;
  bool encryption = false;
  bool confirm = false;
};

struct TestResult {
  bool connected = false;
  std::string message;
};

// A PIN or authorization request of a device, as the program numbers it.
struct AgentRequest {
  enum class Kind { kPin, kAuthorization };

  Kind kind = Kind::kPin;
  std::uint32_t id = 0;
  std::string address;
  std::string name;  // empty when the program knows none
};

// Receives the program's requests while vornikctl answers them; called from the client's
// event processing.
class AgentObserver {
 public:
  virtual void Requested(const AgentRequest& request) = 0;
  // The request was answered (by anyone) or given up.
  virtual void RequestEnded(std::uint32_t id) = 0;

 protected:
  ~AgentObserver() = default;
};

// What vornikctl asks of the running program: one call per method of its bus interface, plus
// the waits that end when the program reports a change. Single-threaded; every call blocks
// until its answer. Implementations: the session-bus one, and a fake in the tests.
class VornikClient {
 public:
  virtual ~VornikClient() = default;

  virtual CallStatus Objects(ProgramObjects* objects) = 0;

  virtual CallStatus StartSearch() = 0;
  // Returns once the program's search (running, or starting at the program's own pace after a
  // StartSearch) has ended.
  virtual CallStatus WaitForSearchEnd() = 0;

  // Starts a service query of the device and returns once the program has listed its services
  // anew (or the program's patience for a query is over).
  virtual CallStatus QueryServices(const std::string& device_path) = 0;

  virtual CallStatus Install(const std::string& service_path, const InstallOptions& options,
                             std::string* port) = 0;
  // The device path of an installed remote service's port; waits for the port's object when the
  // program lists it only after the install's answer.
  virtual CallStatus PortDevicePath(const std::string& port, std::string* path) = 0;
  virtual CallStatus UninstallPort(const std::string& port, bool confirm) = 0;
  virtual CallStatus UninstallOwnService(const std::string& port, bool confirm) = 0;
  virtual CallStatus TestPort(const std::string& port, TestResult* result) = 0;

  virtual CallStatus ReloadPairings() = 0;
  virtual CallStatus DeletePairing(const std::string& address) = 0;

  // The properties of the page "Einstellungen", by their names on the bus.
  virtual CallStatus Settings(std::map<std::string, SettingValue>* settings) = 0;
  virtual CallStatus SetSetting(const std::string& name, const SettingValue& value) = 0;
  virtual CallStatus SetPin(const std::string& pin) = 0;
  virtual CallStatus SetLocalName(const std::string& name) = 0;

  // The requests go to `observer` (which outlives the client, or is reset to null first).
  virtual void SetAgentObserver(AgentObserver* observer) = 0;
  virtual CallStatus RegisterAgent() = 0;
  virtual CallStatus UnregisterAgent() = 0;
  virtual CallStatus AnswerPin(std::uint32_t id, const std::string& pin) = 0;
  virtual CallStatus RefusePin(std::uint32_t id) = 0;
  virtual CallStatus Authorize(std::uint32_t id, bool allow) = 0;
};

}  // namespace vornik::ctl
