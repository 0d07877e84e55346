#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "vornikctl/vornik_client.h"

namespace vornik::ctl {

// The running program on the user's session bus (de.vornik.Vornik1), through sdbus-c++ on a
// connection that this client processes itself (no thread of sdbus-c++'s own). Signals are taken
// only from the current owner of the program's name. Single-threaded.
class DbusVornikClient final : public VornikClient {
 public:
  // Empty with `*status` set when there is no session bus to connect to.
  static std::unique_ptr<DbusVornikClient> Connect(CallStatus* status);
  ~DbusVornikClient() override;

  CallStatus Objects(ProgramObjects* objects) override;
  CallStatus StartSearch() override;
  CallStatus WaitForSearchEnd() override;
  CallStatus QueryServices(const std::string& device_path) override;
  CallStatus Install(const std::string& service_path, const InstallOptions& options, std::string* port) override;
  CallStatus PortDevicePath(const std::string& port, std::string* path) override;
  CallStatus UninstallPort(const std::string& port, bool confirm) override;
  CallStatus UninstallOwnService(const std::string& port, bool confirm) override;
  CallStatus TestPort(const std::string& port, TestResult* result) override;
  CallStatus ReloadPairings() override;
  CallStatus DeletePairing(const std::string& address) override;
  CallStatus Settings(std::map<std::string, SettingValue>* settings) override;
  CallStatus SetSetting(const std::string& name, const SettingValue& value) override;
  CallStatus SetPin(const std::string& pin) override;
  CallStatus SetLocalName(const std::string& name) override;
  void SetAgentObserver(AgentObserver* observer) override;
  CallStatus RegisterAgent() override;
  CallStatus UnregisterAgent() override;
  CallStatus AnswerPin(std::uint32_t id, const std::string& pin) override;
  CallStatus RefusePin(std::uint32_t id) override;
  CallStatus Authorize(std::uint32_t id, bool allow) override;

  // For a poll() loop of the caller (the agent): poll Descriptor() for Events() at most
  // TimeoutMs() long (-1: no deadline of the connection's own), then Process().
  int Descriptor() const;
  short Events() const;
  int TimeoutMs() const;
  void Process();
  // False once the program has left the bus (or its owner changed) since the first call.
  bool ProgramPresent() const { return present_; }

 private:
  explicit DbusVornikClient(std::unique_ptr<sdbus::IConnection> bus);

  // Runs `call` and turns what it throws into a status.
  CallStatus Call(const std::function<void()>& call);
  std::unique_ptr<sdbus::IProxy> Proxy(const std::string& path);
  // Learns the program's owner on the bus and follows it from now on.
  CallStatus WatchOwner();
  bool FromProgram(const sdbus::Message& message) const;
  // Remembers the path of an object the program added.
  void NoteAdded(sdbus::Message& message);
  // Processes the bus until `done` or `deadline`; NotRunning when the program leaves meanwhile.
  // `too_late` is the message of the Timeout status.
  CallStatus ProcessUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline,
                          const std::string& too_late);
  CallStatus SearchingNow(bool* searching);
  // From now on the adapter's Searching seen true sets `*began`, then seen false `*ended`; both
  // outlive the wait that reads them.
  void FollowSearching(bool* began, bool* ended);

  std::unique_ptr<sdbus::IConnection> bus_;
  std::string owner_;  // the unique name of the program, once watched
  std::set<std::string> added_;  // objects the program added since the owner was watched
  bool present_ = true;
  sdbus::Slot owner_match_;
  sdbus::Slot signal_match_;
  // Set while a wait runs: what the signals of the program tell it.
  std::function<void(sdbus::Message&)> on_signal_;
  AgentObserver* observer_ = nullptr;
};

}  // namespace vornik::ctl
