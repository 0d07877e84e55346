/*
 * Serves the daemon's pairing and authorization questions on an org.bluez.Agent1 object. Hold
 * keeps each accepted question as a shared reply under a fresh id in open_. It is then passed to
 * AgentQuestions with a callback that answers only if it can still erase that id. Cancel and the
 * destructor fail whatever is still open. The owner watch reports each new owner of the daemon's
 * name, and OwnerChanged cancels open questions and calls Register. Register sends RegisterAgent
 * and then RequestDefaultAgent asynchronously, setting registered_ from the second reply.
 */
#include "bluez/bluez_agent.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "bluez/adapter_client.h"

namespace vornik::bluez {
namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kAgentInterface = "org.bluez.Agent1";
constexpr const char* kManagerInterface = "org.bluez.AgentManager1";
constexpr const char* kCapability = "KeyboardOnly";
constexpr std::size_t kMaxPin = 16;
constexpr std::uint32_t kMaxPasskey = 999999;

sdbus::Error Rejected(const std::string& why) { return sdbus::Error("org.bluez.Error.Rejected", why); }

// A passkey as typed: one to six decimal digits.
std::optional<std::uint32_t> PasskeyOf(const std::string& typed) {
  std::uint32_t value = 0;
  const char* end = typed.data() + typed.size();
  const auto [stop, error] = std::from_chars(typed.data(), end, value);
  // "000123" gives 123; "" fails, "1234567" fails on its length, "12a" fails since stop is not at
  // the end, and "-1" fails because from_chars reads no sign into an unsigned type.
  if (typed.empty() || typed.size() > 6 || error != std::errc{} || stop != end || value > kMaxPasskey) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

BluezAgent::BluezAgent(sdbus::IConnection& bus, AgentQuestions& questions, OurDevice our_device)
    : bus_(bus),
      questions_(questions),
      our_device_(std::move(our_device)),
      owner_watch_(bus_, [this](const std::string& /*old_owner*/, const std::string& new_owner) {
        OwnerChanged(new_owner);
      }) {
  object_ = sdbus::createObject(bus_, kAgentPath);
  RegisterMethods();
  manager_ = sdbus::createProxy(bus_, kService, "/org/bluez");
  manager_->finishRegistration();
  // Without a daemon yet, we register when it arrives.
  if (!owner_watch_.owner().empty()) Register();
}

BluezAgent::~BluezAgent() {
  // The daemon need not wait out its time-out for answers that can no longer come.
  for (const auto& [id, fail] : open_) fail(Rejected("the driver ended"));
  // UnregisterAgent is sent without awaiting a reply, since the agent is gone when one would come.
  if (!registered_) return;
  try {
    manager_->callMethod("UnregisterAgent")
        .onInterface(kManagerInterface)
        .withArguments(sdbus::ObjectPath(kAgentPath))
        .dontExpectReply();
  } catch (const sdbus::Error&) {
    // The daemon or the bus went away; the registration went with it.
  }
}

void BluezAgent::RegisterMethods() {
  object_->registerMethod("RequestPinCode")
      .onInterface(kAgentInterface)
      .implementedAs([this](sdbus::Result<std::string>&& result, sdbus::ObjectPath device) {
        AskTyping(std::move(result), device, [](const auto& reply, const std::string& typed) {
          // The length counts bytes, so a PIN of 1 to 16 bytes passes and an empty one is refused.
          if (typed.empty() || typed.size() > kMaxPin) return false;
          reply.returnResults(typed);
          return true;
        });
      });
  object_->registerMethod("RequestPasskey")
      .onInterface(kAgentInterface)
      .implementedAs([this](sdbus::Result<std::uint32_t>&& result, sdbus::ObjectPath device) {
        AskTyping(std::move(result), device, [](const auto& reply, const std::string& typed) {
          const std::optional<std::uint32_t> passkey = PasskeyOf(typed);
          if (passkey) reply.returnResults(*passkey);
          return passkey.has_value();
        });
      });
  object_->registerMethod("RequestConfirmation")
      .onInterface(kAgentInterface)
      .implementedAs([this](sdbus::Result<>&& result, sdbus::ObjectPath device, std::uint32_t passkey) {
        // Typing the number the other device shows is the program's way to compare the two.
        AskTyping(std::move(result), device, [passkey](const auto& reply, const std::string& typed) {
          // An unparsable text gives none, which never equals the passkey; for passkey 4711 both
          // "4711" and "004711" confirm.
          if (PasskeyOf(typed) != passkey) return false;
          reply.returnResults();
          return true;
        });
      });
  object_->registerMethod("RequestAuthorization")
      .onInterface(kAgentInterface)
      .implementedAs([this](sdbus::Result<>&& result, sdbus::ObjectPath device) {
        // Any typed text, even empty, confirms; only a refusal (none) rejects, in AskTyping's
        // callback.
        AskTyping(std::move(result), device, [](const auto& reply, const std::string& /*typed*/) {
          reply.returnResults();
          return true;
        });
      });
  object_->registerMethod("AuthorizeService")
      .onInterface(kAgentInterface)
      .implementedAs([this](sdbus::Result<>&& result, sdbus::ObjectPath device, std::string uuid) {
        std::optional<Held<>> held = Hold(std::move(result), device);
        if (!held) return;
        // Lowered so that the UUID reaches ConnectionAsked as lower-case text, as AgentQuestions
        // states.
        for (char& c : uuid) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        questions_.ConnectionAsked(held->address, uuid, [this, alive = std::weak_ptr<int>(lifetime_),
                                                         id = held->id, reply = held->reply](bool allowed) {
          // A verdict counts only while the agent lives and the id is still open, so a second
          // verdict, or one after Cancel, does nothing.
          if (alive.expired() || open_.erase(id) == 0) return;
          if (allowed) {
            reply->returnResults();
          } else {
            reply->returnError(Rejected("the connection was refused"));
          }
        });
      });
  object_->registerMethod("DisplayPinCode")
      .onInterface(kAgentInterface)
      .implementedAs([](sdbus::ObjectPath /*device*/, std::string /*pin*/) {});
  object_->registerMethod("DisplayPasskey")
      .onInterface(kAgentInterface)
      .implementedAs(
          [](sdbus::ObjectPath /*device*/, std::uint32_t /*passkey*/, std::uint16_t /*entered*/) {});
  object_->registerMethod("Cancel").onInterface(kAgentInterface).implementedAs([this] {
    // Another sender must not be able to drop the daemon's open questions.
    if (!CallerIsDaemon()) throw Rejected("only the daemon cancels");
    Cancel();
  });
  object_->registerMethod("Release").onInterface(kAgentInterface).implementedAs([this] {
    if (!CallerIsDaemon()) throw Rejected("only the daemon releases");
    // Release ends the registration; OwnerChanged registers again when the daemon's name gets a
    // new owner.
    registered_ = false;
    Cancel();
  });
  object_->finishRegistration();
}

bool BluezAgent::CallerIsDaemon() const {
  // Compares the sender of the message now being handled with the daemon's current owner.
  return owner_watch_.FromDaemon(object_->getCurrentlyProcessedMessage());
}

template <typename... Values>
std::optional<BluezAgent::Held<Values...>> BluezAgent::Hold(sdbus::Result<Values...>&& result,
                                                           const std::string& device) {
  const std::optional<driver::BD_ADDR> address = DeviceAddressOfPath(device);
  // Refused unless the caller is the daemon, the path ends in a device address, and the device
  // belongs to our adapter.
  if (!CallerIsDaemon() || !address || !our_device_(device)) {
    result.returnError(Rejected("not a question of the daemon about one of its devices"));
    return std::nullopt;
  }
  // Shared so that both the open_ entry and the answer callback can reply; whichever removes the
  // id from open_ first answers.
  auto reply = std::make_shared<sdbus::Result<Values...>>(std::move(result));
  // Ids start at 1 and only grow, so an old callback's id never names a newer question.
  const std::uint64_t id = ++next_question_;
  open_.emplace(id, [reply](const sdbus::Error& error) { reply->returnError(error); });
  return Held<Values...>{*address, std::move(reply), id};
}

template <typename Reply, typename... Values>
void BluezAgent::AskTyping(sdbus::Result<Values...>&& result, const std::string& device, Reply reply) {
  std::optional<Held<Values...>> held = Hold(std::move(result), device);
  if (!held) return;
  questions_.TypingAsked(held->address, [this, alive = std::weak_ptr<int>(lifetime_), id = held->id,
                                         answer = held->reply, reply = std::move(reply)](
                                            const std::optional<std::string>& typed) {
    // Same guard as for AuthorizeService: a late, repeated or cancelled answer returns without
    // replying.
    if (alive.expired() || open_.erase(id) == 0) return;
    if (!typed) {
      // None and a text the method's reply rejects both end in Rejected, so the daemon gets one
      // reply either way.
      answer->returnError(Rejected("refused"));
    } else if (!reply(*answer, *typed)) {
      answer->returnError(Rejected("the typed answer does not fit the question"));
    }
  });
}

void BluezAgent::Cancel() {
  // open_ is emptied before any failure is sent, so a callback reached from here or from
  // QuestionsCancelled finds nothing to erase.
  const auto open = std::move(open_);
  open_.clear();
  for (const auto& [id, fail] : open) fail(sdbus::Error("org.bluez.Error.Canceled", "the daemon cancelled"));
  // QuestionsCancelled is told only when something was open.
  if (!open.empty()) questions_.QuestionsCancelled();
}

void BluezAgent::Register() {
  // registered_ stays false until RequestDefaultAgent succeeds.
  registered_ = false;
  const std::weak_ptr<int> alive = lifetime_;
  try {
    manager_->callMethodAsync("RegisterAgent")
        .onInterface(kManagerInterface)
        .withArguments(sdbus::ObjectPath(kAgentPath), std::string(kCapability))
        .uponReplyInvoke([this, alive](const sdbus::Error* error) {
          // A daemon that still knows us from before its restart answers AlreadyExists.
          const bool refused = error != nullptr && error->getName() != "org.bluez.Error.AlreadyExists";
          // alive is checked before manager_ is touched, as this reply may come after the agent
          // ended.
          if (alive.expired() || refused) return;
          try {
            manager_->callMethodAsync("RequestDefaultAgent")
                .onInterface(kManagerInterface)
                .withArguments(sdbus::ObjectPath(kAgentPath))
                .uponReplyInvoke([this, alive](const sdbus::Error* error) {
                  if (!alive.expired()) registered_ = error == nullptr;
                });
          } catch (const sdbus::Error&) {
            // The daemon left meanwhile; it is registered with again when it returns.
          }
        });
  } catch (const sdbus::Error&) {
    // As above.
  }
}

void BluezAgent::OwnerChanged(const std::string& new_owner) {
  // Questions of a daemon that left can no longer be answered.
  Cancel();
  // A new owner must be registered with again; an empty owner leaves the agent unregistered.
  registered_ = false;
  if (!new_owner.empty()) Register();
}

}  // namespace vornik::bluez
