/*
 * Implements VornikClient in memory for tests. Public fields hold the objects and settings a test
 * sets up, per-method queues hold scripted answers, and calls collects one text line per logged
 * call. Statuses come from Answer, which pops the next queued CallStatus for the method's name;
 * the one exception is PortDevicePath for an unknown port. Objects, TestPort, Settings and
 * PortDevicePath fill their out-parameter before taking the answer, so it is filled even when a
 * failure is scripted, while Install writes its port only on success. QueryServices is the only
 * method that edits objects.
 */
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "vornikctl/vornik_client.h"

namespace vornik::ctl {

// The program as the tests script it: its objects, what each call answers, and every call made
// (one line each, such as "Install /dev/service2 port=COM5 auth=1 enc=0 confirm=0").
class FakeVornikClient final : public VornikClient {
 public:
  // Copied whole into the caller's ProgramObjects by Objects; QueryServices edits it in place.
  ProgramObjects objects;
  std::map<std::string, SettingValue> settings;
  // The answers of the next calls by method name, in order; a method without one answers Ok.
  std::map<std::string, std::deque<CallStatus>> answers;
  // What QueryServices, Install and DeletePairing change in `objects` when they succeed.
  std::map<std::string, std::vector<ServiceRecord>> services_after_query;  // by device path
  // Written to Install's port out-parameter only when the answer is Ok.
  std::string installed_port = "COM5";
  // Copied into the caller's TestResult on every TestPort call, whatever status is queued.
  TestResult test_result{true, "Es wurde erfolgreich eine Verbindung aufgebaut."};
  std::vector<std::string> calls;
  // Only stored by SetAgentObserver; no method here calls it.
  AgentObserver* observer = nullptr;

  CallStatus Objects(ProgramObjects* out) override {
    *out = objects;
    return Answer("Objects");
  }
  CallStatus StartSearch() override { return Record("StartSearch", "StartSearch"); }
  CallStatus WaitForSearchEnd() override { return Record("WaitForSearchEnd", "WaitForSearchEnd"); }
  CallStatus QueryServices(const std::string& device_path) override {
    const CallStatus status = Record("QueryServices", "QueryServices " + device_path);
    if (status.ok()) {
      for (DeviceRecord& device : objects.devices) {
        // operator[] inserts an empty list for a path with no entry, so a successful query of a
        // device without scripted services clears its services.
        if (device.path == device_path) device.services = services_after_query[device_path];
      }
    }
    return status;
  }
  CallStatus Install(const std::string& service_path, const InstallOptions& options,
                     std::string* port) override {
    // An unset options.port prints as "port=" with nothing after it.
    const CallStatus status =
        Record("Install", "Install " + service_path + " port=" + options.port.value_or("") +
                              " auth=" + Flag(options.authentication) + " enc=" +
                              Flag(options.encryption) + " confirm=" + Flag(options.confirm));
    if (status.ok()) *port = installed_port;
    return status;
  }
  CallStatus PortDevicePath(const std::string& port, std::string* path) override {
    const auto found = std::find_if(objects.ports.begin(), objects.ports.end(),
                                    [&](const PortRecord& record) { return record.name == port; });
    // An unknown port fails as not found at once, without being logged and without taking a queued
    // answer.
    if (found == objects.ports.end()) return CallStatus::ProgramError(kErrorNotFound, "Das Objekt gibt es nicht mehr.");
    *path = found->device_path;
    return Answer("PortDevicePath");
  }
  CallStatus UninstallPort(const std::string& port, bool confirm) override {
    return Record("UninstallPort", "UninstallPort " + port + " confirm=" + Flag(confirm));
  }
  CallStatus UninstallOwnService(const std::string& port, bool confirm) override {
    return Record("UninstallOwnService", "UninstallOwnService " + port + " confirm=" + Flag(confirm));
  }
  CallStatus TestPort(const std::string& port, TestResult* result) override {
    *result = test_result;
    return Record("TestPort", "TestPort " + port);
  }
  CallStatus ReloadPairings() override { return Record("ReloadPairings", "ReloadPairings"); }
  CallStatus DeletePairing(const std::string& address) override {
    return Record("DeletePairing", "DeletePairing " + address);
  }
  CallStatus Settings(std::map<std::string, SettingValue>* out) override {
    *out = settings;
    return Answer("Settings");
  }
  CallStatus SetSetting(const std::string& name, const SettingValue& value) override {
    std::string text;
    // The held type picks the matching Text overload, so a bool true logs as "SetSetting
    // Name=true" and an int32 logs in decimal.
    std::visit([&](const auto& held) { text = Text(held); }, value);
    return Record("SetSetting", "SetSetting " + name + "=" + text);
  }
  CallStatus SetPin(const std::string& pin) override { return Record("SetPin", "SetPin " + pin); }
  CallStatus SetLocalName(const std::string& name) override {
    return Record("SetLocalName", "SetLocalName " + name);
  }
  void SetAgentObserver(AgentObserver* agent_observer) override { observer = agent_observer; }
  CallStatus RegisterAgent() override { return Record("RegisterAgent", "RegisterAgent"); }
  CallStatus UnregisterAgent() override { return Record("UnregisterAgent", "UnregisterAgent"); }
  CallStatus AnswerPin(std::uint32_t id, const std::string& pin) override {
    return Record("AnswerPin", "AnswerPin " + std::to_string(id) + " " + pin);
  }
  CallStatus RefusePin(std::uint32_t id) override {
    return Record("RefusePin", "RefusePin " + std::to_string(id));
  }
  CallStatus Authorize(std::uint32_t id, bool allow) override {
    return Record("Authorize", "Authorize " + std::to_string(id) + " " + Flag(allow));
  }

 private:
  // Booleans in call lines are 1 or 0, as in "confirm=0".
  static std::string Flag(bool value) { return value ? "1" : "0"; }
  static std::string Text(bool value) { return value ? "true" : "false"; }
  static std::string Text(std::int32_t value) { return std::to_string(value); }
  static std::string Text(const std::string& value) { return value; }

  CallStatus Answer(const std::string& method) {
    // operator[] makes an empty queue for a method never scripted, and that method answers Ok.
    // Each queued answer is used once, front first: two queued failures make the first two calls
    // fail and the third succeed.
    auto& queued = answers[method];
    if (queued.empty()) return CallStatus::Ok();
    CallStatus status = queued.front();
    queued.pop_front();
    return status;
  }
  CallStatus Record(const std::string& method, std::string call) {
    // The line is logged before the answer is taken, so calls scripted to fail also appear in
    // calls.
    calls.push_back(std::move(call));
    return Answer(method);
  }
};

}  // namespace vornik::ctl
