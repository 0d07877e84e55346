/*
 * Plays the driver's side of the pairing dialogue with the program. Open PIN requests are kept per
 * address in pin_requests_, each with a time-out timer and the callbacks waiting for its outcome;
 * authorization requests are kept by address and id. Replies from OnPinReply and
 * OnAuthorizationReply are matched against these lists. A PIN reply and a time-out both end in
 * Finish, which removes the request, records a paired address, logs the result and only then runs
 * the waiting callbacks. Reset drops open requests and their timers without running callbacks,
 * while the paired set and the reply log stay.
 */
#include "sim/pairing_desk.h"

#include <algorithm>
#include <string_view>

#include "link/c99_protocol.h"
#include "sdp/address.h"

namespace vornik::sim {
namespace {

// Only the newest 20 reply lines are kept; Log drops the oldest when a 21st arrives.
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
  // Reached only for a value outside the four enumerators, which gets an empty word.
  return "";
}

}  // namespace

// An address that is already paired completes synchronously, before Authenticate returns;
// otherwise `done` waits for the program's reply or the time-out.
void PairingDesk::Authenticate(const BD_ADDR& address, std::function<void(PinOutcome)> done) {
  if (IsPaired(address)) {
    done(PinOutcome::kPaired);
    return;
  }
  SendPinRequest(address, std::move(done));
}

void PairingDesk::RequestPin(const BD_ADDR& address) { SendPinRequest(address, nullptr); }

// Calls for the same address share one open entry and one time-out, so a second call only adds its
// callback and the first call's 30000 ms timer still decides when kNoAnswer comes.
void PairingDesk::SendPinRequest(const BD_ADDR& address, std::function<void(PinOutcome)> done) {
  PinRequest* open = FindPinRequest(address);
  if (open == nullptr) {
    pin_requests_.push_back({address, {}, 0});
    open = &pin_requests_.back();
    // The timer captures the address rather than the entry because the entry lives in a vector and
    // may move; Finish looks it up again and does nothing if it is already gone.
    open->timeout =
        context_.After(kPinTimeoutMs, [this, address] { Finish(address, PinOutcome::kNoAnswer); });
  }
  // RequestPin passes no callback, so its request is timed and logged but nobody is told the
  // outcome.
  if (done) open->waiting.push_back(std::move(done));
  // Asked again while a dialog may already be open: the program opens one dialog per request.
  context_.Send(AddressMessage(C99OC_PIN_REQUEST, address));
}

// A duplicate address and id is kept twice; each reply removes only the first match.
void PairingDesk::RequestAuthorization(const BD_ADDR& address, std::uint16_t id) {
  authorization_requests_.push_back({address, id});
  context_.Send(AddressValueMessage(C99OC_AUTHORIZATION_REQUEST, address, id));
}

void PairingDesk::OnPinReply(std::span<const std::uint8_t> payload) {
  BD_ADDR address{};
  // Layout read here: byte 0 says whether a PIN was given, bytes 1 to 6 the address, bytes 7 to 23
  // the PIN, cut at its first zero byte; the payload must hold all 24 bytes.
  std::copy_n(payload.begin() + 1, 6, address.begin());
  const bool given = payload[0] != 0;
  const std::span<const std::uint8_t> field = payload.subspan(7, 17);
  const std::string pin(field.begin(), std::find(field.begin(), field.end(), 0));
  if (FindPinRequest(address) == nullptr) {
    Log("PIN reply for " + AddressText(address) + " without a request");
    return;
  }
  PinOutcome outcome = PinOutcome::kRefused;
  if (given) {
    const ScenarioDevice* device = context_.FindDevice(address);
    // This reads as (device known and has a PIN) ? exact match : PIN not empty. With an expected
    // "1234", a reply of "1234" pairs and "0000" gives kWrongPin; an unknown device or one without
    // a PIN takes any non-empty PIN. A refusal gives kRefused whatever the field holds.
    const bool fits = device != nullptr && device->pin ? pin == *device->pin : !pin.empty();
    outcome = fits ? PinOutcome::kPaired : PinOutcome::kWrongPin;
  }
  Finish(address, outcome);
}

void PairingDesk::OnAuthorizationReply(std::span<const std::uint8_t> payload) {
  BD_ADDR address{};
  // Layout: bytes 0 to 5 the address, 6 accepted, 7 always, 8 and 9 the id in big-endian order;
  // the payload must hold 10 bytes.
  std::copy_n(payload.begin(), 6, address.begin());
  const bool accepted = payload[6] != 0;
  const bool always = payload[7] != 0;
  const std::uint16_t id = ReadBe16(payload.data() + 8);
  const auto it = std::find_if(authorization_requests_.begin(), authorization_requests_.end(),
                               [&](const AuthorizationRequest& request) {
                                 return request.address == address && request.id == id;
                               });
  std::string line = "authorization " + std::to_string(id) + " for " + AddressText(address);
  if (it == authorization_requests_.end()) {
    Log(line + ": reply without a request");
    return;
  }
  authorization_requests_.erase(it);
  // Only an accepted reply with "always" adds to always_accepted_; a later refusal does not remove
  // the address.
  if (accepted && always) always_accepted_.insert(address);
  Log(line + (accepted ? ": accepted" : ": refused") + (always ? " always" : ""));
}

void PairingDesk::Reset() {
  // The timers are cancelled so no time-out fires for a dropped request; a late reply to one is
  // then logged as a reply without a request.
  for (const PinRequest& request : pin_requests_) context_.timers().Cancel(request.timeout);
  pin_requests_.clear();
  authorization_requests_.clear();
}

std::vector<std::string> PairingDesk::Describe() const {
  std::vector<std::string> lines;
  // Report order: paired devices, open PIN requests, open authorization requests, then the reply
  // log from oldest to newest.
  for (const BD_ADDR& address : paired_) lines.push_back("paired: " + AddressText(address));
  for (const PinRequest& request : pin_requests_) {
    lines.push_back("PIN request open: " + AddressText(request.address));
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

PairingDesk::PinRequest* PairingDesk::FindPinRequest(const BD_ADDR& address) {
  const auto it =
      std::find_if(pin_requests_.begin(), pin_requests_.end(),
                   [&](const PinRequest& request) { return request.address == address; });
  return it == pin_requests_.end() ? nullptr : &*it;
}

void PairingDesk::Finish(const BD_ADDR& address, PinOutcome outcome) {
  const auto it =
      std::find_if(pin_requests_.begin(), pin_requests_.end(),
                   [&](const PinRequest& request) { return request.address == address; });
  // Returning quietly covers a reply and a time-out that both try to finish the same request.
  if (it == pin_requests_.end()) return;
  context_.timers().Cancel(it->timeout);
  // Callbacks are moved out and the entry erased before any runs, so a callback that calls
  // Authenticate for the same address opens a fresh request instead of joining the finished one.
  std::vector<std::function<void(PinOutcome)>> waiting = std::move(it->waiting);
  pin_requests_.erase(it);
  if (outcome == PinOutcome::kPaired) paired_.insert(address);
  Log("PIN for " + AddressText(address) + ": " + std::string(OutcomeWord(outcome)));
  for (auto& done : waiting) done(outcome);
}

}  // namespace vornik::sim
