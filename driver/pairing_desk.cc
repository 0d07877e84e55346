/*
 * Runs pairing and authorization between the radio, the program and the link-key store.
 * AuthenticateIncoming completes at once for a paired device or starts a radio pairing, collecting
 * callbacks per address; the radio's PIN requests are answered with the adapter's PIN or passed to
 * the program with a timer, and OnPinReply or the timer answers the radio. PairingEnded stores the
 * key, chooses the outcome, logs it and runs the waiting callbacks. Authorization requests wait in
 * a list with timers and are matched by address and id.
 */
#include "driver/pairing_desk.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "driver/c99_wire.h"
#include "driver/driver_messages.h"
#include "driver/radio_forms.h"
#include "platform/codepage.h"

namespace vornik::driver {
namespace {

constexpr std::size_t kLogLines = 20;

std::string_view OutcomeWord(PinOutcome outcome) {
  switch (outcome) {
    case PinOutcome::kPaired:
      return "paired";
    case PinOutcome::kRefused:
      return "refused";
    case PinOutcome::kWrongPin:
      return "wrong PIN";
    case PinOutcome::kNoAnswer:
      return "no answer";
  }
  return "";
}

}  // namespace

PairingDesk::PairingDesk(DriverContext& context, LinkKeyStore& keys, Radio& radio)
    : context_(context), keys_(keys), radio_(radio) {
  radio_.Attach(static_cast<PairingListener&>(*this));
}

void PairingDesk::AuthenticateIncoming(const BD_ADDR& address,
                                       std::function<void(PinOutcome)> done) {
  if (IsPaired(address)) {
    done(PinOutcome::kPaired);
    return;
  }
  Pairing& pairing = Begin(address);
  // With an adapter PIN set, PinRequested answers the radio itself and the program is not asked.
  pairing.with_adapter_pin = !context_.adapter().pin.empty();
  // Further incoming links during the same pairing all wait on it.
  pairing.waiting.push_back(std::move(done));
}

PairingDesk::Pairing& PairingDesk::Begin(const BD_ADDR& address) {
  // The radio is asked to pair only when the entry is new; later calls join the running pairing.
  const auto [it, made] = pairings_.try_emplace(address);
  if (made) radio_.Pair(address);
  return it->second;
}

void PairingDesk::PinRequested(const BD_ADDR& address) {
  // The remote side may begin a pairing of its own; the driver then takes part as for its own.
  const Pairing& pairing = pairings_[address];
  if (pairing.with_adapter_pin) {
    radio_.AnswerPin(address, context_.adapter().pin);
    return;
  }
  // The program opens a dialog per request: a device that asks again while one is open must not
  // stack them. The reply to the open request answers the radio's latest question.
  if (pin_requests_.contains(address)) return;
  // On time-out the radio is told no PIN comes, recorded as kNoAnswer.
  pin_requests_[address] = context_.After(context_.settings().request_timeout_ms, [this, address] {
    pin_requests_.erase(address);
    AnswerWithout(address, PinOutcome::kNoAnswer);
  });
  context_.Send(AddressMessage(C99OC_PIN_REQUEST, address));
}

// Byte 0 says whether a PIN was given, bytes 1 to 6 hold the address, bytes 7 to 23 the PIN, ended
// by its first zero byte or the field's end.
void PairingDesk::OnPinReply(std::span<const std::uint8_t> payload) {
  BD_ADDR address{};
  std::copy_n(payload.begin() + 1, 6, address.begin());
  const bool given = payload[0] != 0;
  const std::span<const std::uint8_t> field = payload.subspan(7, 17);
  const std::string pin(field.begin(), std::find(field.begin(), field.end(), 0));
  // A reply is only taken while a request is open; closing it cancels its timer, so a reply after
  // the time-out is logged and dropped.
  if (!CloseProgramRequest(address)) {
    Log("PIN reply for " + AddressText(address) + " without a request");
    return;
  }
  if (given) {
    radio_.AnswerPin(address, Cp1252ToUtf8(pin));
  } else {
    AnswerWithout(address, PinOutcome::kRefused);
  }
}

void PairingDesk::AnswerWithout(const BD_ADDR& address, PinOutcome why) {
  // The reason is kept only when a pairing entry exists; it becomes the outcome unless the radio
  // reports success or a wrong PIN.
  if (const auto it = pairings_.find(address); it != pairings_.end()) it->second.unanswered = why;
  radio_.AnswerPin(address, std::nullopt);
}

bool PairingDesk::CloseProgramRequest(const BD_ADDR& address) {
  const auto it = pin_requests_.find(address);
  if (it == pin_requests_.end()) return false;
  context_.timers().Cancel(it->second);
  pin_requests_.erase(it);
  return true;
}

void PairingDesk::PairingEnded(const BD_ADDR& address, std::uint8_t status, const LinkKey& key,
                               const std::string& name) {
  CloseProgramRequest(address);
  const auto it = pairings_.find(address);
  // The entry is taken out and erased before the callbacks run, so one that begins a new pairing
  // with the address gets a fresh entry.
  const Pairing pairing = it != pairings_.end() ? std::move(it->second) : Pairing{};
  if (it != pairings_.end()) pairings_.erase(it);
  // Starts from the recorded reason, kRefused unless set: a time-out followed by any other failure
  // status yields kNoAnswer.
  PinOutcome outcome = pairing.unanswered;
  if (status == kHciSuccess) {
    outcome = PinOutcome::kPaired;
    keys_.StoreLinkKey(address, key, name);
    paired_here_.insert(address);
  } else if (status == kHciAuthenticationFailure) {
    outcome = PinOutcome::kWrongPin;
  }
  Log((pairing.with_adapter_pin ? "incoming pairing of " + AddressText(address) +
                                      " with the adapter's PIN: "
                                : "PIN for " + AddressText(address) + ": ") +
      std::string(OutcomeWord(outcome)));
  for (const auto& done : pairing.waiting) done(outcome);
}

void PairingDesk::RequestAuthorization(const BD_ADDR& address, std::uint16_t id,
                                       std::function<void(bool)> done) {
  if (always_accepted_.contains(address)) {
    Log("authorization " + std::to_string(id) + " for " + AddressText(address) +
        ": accepted always before");
    if (done) done(true);
    return;
  }
  const VirtualTimers::Id timeout =
      context_.After(context_.settings().request_timeout_ms, [this, address, id] {
        FinishAuthorization(address, id, false, "no answer");
      });
  authorization_requests_.push_back({address, id, std::move(done), timeout});
  context_.Send(AddressValueMessage(C99OC_AUTHORIZATION_REQUEST, address, id));
}

void PairingDesk::AuthorizationRequested(const BD_ADDR& address, std::uint16_t id) {
  RequestAuthorization(address, id, [this, address, id](bool accepted) {
    radio_.AnswerAuthorization(address, id, accepted);
  });
}

void PairingDesk::OnAuthorizationReply(std::span<const std::uint8_t> payload) {
  BD_ADDR address{};
  // Bytes 0 to 5 hold the address, 6 the acceptance, 7 the always flag and 8 to 9 the id.
  std::copy_n(payload.begin(), 6, address.begin());
  const bool accepted = payload[6] != 0;
  const bool always = payload[7] != 0;
  const std::uint16_t id = ReadBe16(payload.data() + 8);
  if (accepted && always) always_accepted_.insert(address);
  FinishAuthorization(address, id, accepted, accepted ? (always ? "accepted always" : "accepted")
                                                      : "refused");
}

void PairingDesk::FinishAuthorization(const BD_ADDR& address, std::uint16_t id, bool accepted,
                                      std::string_view how) {
  const std::string line = "authorization " + std::to_string(id) + " for " + AddressText(address);
  // Matched on address and id, so a reply after the time-out or to another id finds nothing.
  const auto it = std::find_if(authorization_requests_.begin(), authorization_requests_.end(),
                               [&](const AuthorizationRequest& request) {
                                 return request.address == address && request.id == id;
                               });
  if (it == authorization_requests_.end()) {
    Log(line + ": reply without a request");
    return;
  }
  context_.timers().Cancel(it->timeout);
  // The callback is moved out before the erase, so it still runs after the request leaves the
  // list.
  std::function<void(bool)> done = std::move(it->done);
  authorization_requests_.erase(it);
  Log(line + ": " + std::string(how));
  if (done) done(accepted);
}

void PairingDesk::Reset() {
  // Canceled timers keep their callbacks from firing; the link keys, always-accepted devices,
  // paired list and log stay.
  for (const auto& [address, timeout] : pin_requests_) context_.timers().Cancel(timeout);
  for (const AuthorizationRequest& request : authorization_requests_) {
    context_.timers().Cancel(request.timeout);
  }
  pairings_.clear();
  pin_requests_.clear();
  authorization_requests_.clear();
}

std::vector<std::string> PairingDesk::Describe() const {
  std::vector<std::string> lines;
  for (const BD_ADDR& address : paired_here_) {
    // A pairing is shown as deleted once the store no longer reports its key, which includes a
    // store it cannot read.
    lines.push_back("paired: " + AddressText(address) + (IsPaired(address) ? "" : " (deleted)"));
  }
  for (const auto& [address, timeout] : pin_requests_) {
    lines.push_back("PIN request open: " + AddressText(address));
  }
  for (const AuthorizationRequest& request : authorization_requests_) {
    lines.push_back("authorization request open: " + AddressText(request.address) + " id " +
                    std::to_string(request.id));
  }
  for (const std::string& line : log_) lines.push_back("reply: " + line);
  return lines;
}

void PairingDesk::Log(std::string line) {
  log_.push_back(std::move(line));
  if (log_.size() > kLogLines) log_.erase(log_.begin());
}

}  // namespace vornik::driver
