/*
 * Puts the program's manager interface on the bus and passes the driver's PIN and authorization
 * dialogs to clients. The constructor registers the methods and signals on one SnapshotObject,
 * declares its properties and, when security parts exist, becomes the listener of their request
 * dialogs. Each opened dialog is filed in open_ under the next number and goes out as a signal. An
 * answer by that number looks the dialog up with Request and clicks its own button, and the
 * dialog's closing erases the number and signals RequestEnded. The agent is one unique bus name,
 * mirrored in AgentRegistered and cleared when that connection leaves.
 */
#include "dbusfront/manager_object.h"

#include <utility>

#include "platform/codepage.h"
#include "sdp/address.h"
#include "security/ask4_pin.h"
#include "security/authorization.h"
#include "security/driver_pin.h"
#include "security/security_parts.h"
#include "shell/form1.h"

namespace vornik {

ManagerObject::ManagerObject(BusContext& context, Facts facts)
    : context_(context),
      facts_(std::move(facts)),
      object_(context.connection, std::string(kRootPath), BusContext::Interface("Manager"),
              SnapshotObject::Managed::kNo) {
  sdbus::IObject& object = object_.Object();
  const std::string& interface = object_.Interface();
  object.addObjectManager();
  // Every method first passes Admit for the message being handled and then takes the caller's
  // unique name from it, so agent checks compare bus connections.
  auto caller = [this] {
    Admit(context_, object_.Object());
    return object_.Object().getCurrentlyProcessedMessage()->getSender();
  };
  object.registerMethod("RegisterAgent").onInterface(interface).implementedAs([this, caller] {
    RegisterAgent(caller());
  });
  object.registerMethod("UnregisterAgent").onInterface(interface).implementedAs([this, caller] {
    UnregisterAgent(caller());
  });
  object.registerMethod("ReloadPairings").onInterface(interface).implementedAs([this, caller] {
    // Called only for its Admit check; the sender is not used.
    caller();
    facts_.reload_pairings();
  });
  object.registerMethod("AnswerPin")
      .onInterface(interface)
      .withInputParamNames("request", "pin")
      .implementedAs([this, caller](std::uint32_t id, const std::string& pin) {
        caller();
        AnswerPin(id, pin);
      });
  object.registerMethod("RefusePin")
      .onInterface(interface)
      .withInputParamNames("request")
      .implementedAs([this, caller](std::uint32_t id) {
        caller();
        // Refusing presses the PIN dialog's cancel button, as the user would; Request fails first
        // if the number is unknown or belongs to an authorization.
        Request(id, true).pin->BCancel.Click();
      });
  object.registerMethod("Authorize")
      .onInterface(interface)
      .withInputParamNames("request", "allow")
      .implementedAs([this, caller](std::uint32_t id, bool allow) {
        caller();
        // Request with pin false accepts only numbers held by an authorization dialog; allow picks
        // its yes or no button.
        TFAuthorization& dialog = *Request(id, false).authorization;
        (allow ? dialog.BYes : dialog.BNo).Click();
      });
  object.registerSignal("PinRequested")
      .onInterface(interface)
      .withParameters<std::uint32_t, std::string, std::string>("request", "address", "name");
  object.registerSignal("AuthorizationRequested")
      .onInterface(interface)
      .withParameters<std::uint32_t, std::string, std::string>("request", "address", "name");
  object.registerSignal("RequestEnded").onInterface(interface).withParameters<std::uint32_t>(
      "request");
  object_.Declare("Version", facts_.version);
  object_.Declare("Headless", facts_.headless);
  // Starts false, as no agent is registered yet.
  object_.Declare("AgentRegistered", false);
  object_.Announce();
  // Without security parts no request dialogs exist to listen to, and the destructor skips the
  // unhooking likewise.
  if (context_.models.security != nullptr) context_.models.security->Requests().SetListener(this);
}

ManagerObject::~ManagerObject() {
  // The request dialogs outlive this object, so they must stop calling it once it is gone.
  if (context_.models.security != nullptr) {
    context_.models.security->Requests().SetListener(nullptr);
  }
}

void ManagerObject::ConnectionGone(const std::string& unique_name) {
  // Only the registered agent's departure clears the registration; with no agent nothing changes
  // and no property is sent.
  if (!agent_.empty() && unique_name == agent_) SetAgent({});
}

void ManagerObject::RegisterAgent(const std::string& caller) {
  // Registering again from the same connection is accepted and keeps it the agent; another
  // connection is refused while one holds the role.
  if (!agent_.empty() && agent_ != caller) Fail(AgentExists());
  SetAgent(caller);
}

void ManagerObject::UnregisterAgent(const std::string& caller) {
  // Only the registered connection may unregister; with no agent, any caller's non-empty unique
  // name differs from the empty agent_ and fails.
  if (agent_ != caller) Fail(NoAgent());
  SetAgent({});
}

void ManagerObject::SetAgent(std::string agent) {
  agent_ = std::move(agent);
  // AgentRegistered mirrors a non-empty agent_, which is also what AnswersRequests reports; Flush
  // sends the change now.
  object_.Update("AgentRegistered", !agent_.empty());
  object_.Flush();
}

std::string ManagerObject::NameOf(const BD_ADDR& address) const {
  ShellParts* parts = context_.models.form->Parts();
  // Without shell parts the name is empty; otherwise it is converted from code page 1252 to UTF-8
  // for the bus.
  return parts != nullptr ? Cp1252ToUtf8(parts->DeviceName(address)) : std::string();
}

void ManagerObject::PinRequestOpened(TFAsk4PIN& dialog) {
  // Pre-increment makes the first number 1, and each later request gets the next one.
  const std::uint32_t id = ++last_id_;
  open_[id].pin = &dialog;
  object_.Object()
      .emitSignal("PinRequested")
      .onInterface(object_.Interface())
      .withArguments(id, AddressText(dialog.Address()), NameOf(dialog.Address()));
  context_.sync_soon();
}

void ManagerObject::AuthorizationRequestOpened(TFAuthorization& dialog) {
  const std::uint32_t id = ++last_id_;
  open_[id].authorization = &dialog;
  object_.Object()
      .emitSignal("AuthorizationRequested")
      .onInterface(object_.Interface())
      .withArguments(id, AddressText(dialog.Address()), NameOf(dialog.Address()));
  context_.sync_soon();
}

void ManagerObject::RequestClosed(const Form& dialog) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    // Each entry holds one dialog of one kind, so the non-null pointer is the one to compare; a
    // dialog not found in open_ is ignored.
    const Form* held = it->second.pin != nullptr ? static_cast<const Form*>(it->second.pin)
                                                 : it->second.authorization;
    if (held != &dialog) continue;
    const std::uint32_t id = it->first;
    // The number is copied before erase invalidates the iterator, and the loop returns right
    // after, so the dead iterator is never advanced.
    open_.erase(it);
    object_.Object().emitSignal("RequestEnded").onInterface(object_.Interface()).withArguments(id);
    context_.sync_soon();
    return;
  }
}

ManagerObject::Open& ManagerObject::Request(std::uint32_t id, bool pin) {
  const auto found = open_.find(id);
  if (found == open_.end()) Fail(UnknownRequest());
  // A number held by a dialog of the other kind counts as unknown too, so a PIN answer cannot
  // press an authorization dialog's button.
  if (pin ? found->second.pin == nullptr : found->second.authorization == nullptr) {
    Fail(UnknownRequest());
  }
  return found->second;
}

void ManagerObject::AnswerPin(std::uint32_t id, const std::string& pin) {
  TFAsk4PIN& dialog = *Request(id, true).pin;
  const std::optional<std::string> ansi = Utf8ToCp1252(pin);
  // The PIN must convert to code page 1252, be non-empty and pass DriverPin with the form's
  // converter; otherwise the call fails before the dialog is touched.
  if (!ansi || ansi->empty() || !DriverPin(context_.models.form->Converter(), *ansi)) {
    Fail(InvalidArgs("pin"));
  }
  // Fills the edit field and then clicks OK, the same path as a user typing the PIN.
  dialog.EPIN.SetText(*ansi);
  dialog.BOK.Click();
}

}  // namespace vornik
