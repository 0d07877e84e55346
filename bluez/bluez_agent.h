#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bluez/agent_questions.h"
#include "bluez/daemon_owner_watch.h"

namespace vornik::bluez {

// Our org.bluez.Agent1 object on the bus, registered with the daemon as its default agent
// (capability "KeyboardOnly": the program can type a PIN or a passkey, it has no display of its
// own) and registered again whenever the daemon's name gets a new owner. Each question of the
// daemon goes to `questions`; the method returns only when the answer comes, so the bus keeps
// running meanwhile:
// - RequestPinCode: the typed PIN (1 to 16 bytes);
// - RequestPasskey: the typed number, 0 to 999999;
// - RequestConfirmation: confirmed when the typed number is the passkey the daemon shows;
// - RequestAuthorization (a pairing without input): confirmed when anything was typed;
// - AuthorizeService: the verdict on the connection;
// - DisplayPinCode, DisplayPasskey: nothing to show, answered at once;
// - Cancel: every open question fails with org.bluez.Error.Canceled;
// - Release: the agent counts as unregistered until the daemon returns.
// A refusal, an answer that does not fit, a caller other than the daemon or a device of another
// adapter fails with org.bluez.Error.Rejected. Single-threaded: the bus's owner runs everything.
class BluezAgent {
 public:
  // Whether a device object path is a device of the driver's adapter.
  using OurDevice = std::function<bool(const std::string& path)>;

  // `bus` and `questions` outlive the agent.
  BluezAgent(sdbus::IConnection& bus, AgentQuestions& questions, OurDevice our_device);
  ~BluezAgent();
  BluezAgent(const BluezAgent&) = delete;
  BluezAgent& operator=(const BluezAgent&) = delete;

  // Whether the daemon took us as its default agent.
  bool registered() const { return registered_; }

 private:
  // A question of the daemon that is still open; Cancel fails it.
  using OpenQuestion = std::function<void(const sdbus::Error& error)>;

  void RegisterMethods();
  void Register();
  void OwnerChanged(const std::string& new_owner);
  // Whether the call being handled comes from the daemon we registered with.
  bool CallerIsDaemon() const;
  // A question of the daemon about one of its devices, kept open until answered.
  template <typename... Values>
  struct Held {
    driver::BD_ADDR address;
    std::shared_ptr<sdbus::Result<Values...>> reply;
    std::uint64_t id;  // its key among the open questions
  };
  // Keeps the question open; none, with the question refused, when it does not come from the
  // daemon or names no device.
  template <typename... Values>
  std::optional<Held<Values...>> Hold(sdbus::Result<Values...>&& result, const std::string& device);
  // Asks the driver to type for `device`; `reply` turns the typed text into the daemon's answer
  // and returns false when it does not fit.
  template <typename Reply, typename... Values>
  void AskTyping(sdbus::Result<Values...>&& result, const std::string& device, Reply reply);
  void Cancel();

  sdbus::IConnection& bus_;
  AgentQuestions& questions_;
  OurDevice our_device_;
  DaemonOwnerWatch owner_watch_;
  std::unique_ptr<sdbus::IObject> object_;
  std::unique_ptr<sdbus::IProxy> manager_;
  bool registered_ = false;
  std::map<std::uint64_t, OpenQuestion> open_;
  std::uint64_t next_question_ = 0;
  // Answers that arrive after the agent ended find this expired.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

// Where our agent sits on the bus.
inline constexpr const char* kAgentPath = "/org/vornik/kolvo/agent";

}  // namespace vornik::bluez
