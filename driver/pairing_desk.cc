#include "driver/pairing_desk.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "driver/c99_wire.h"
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

// Whether `given` (bytes in `given_is_ansi` ? Windows-1252 : UTF-8) is the device's PIN. A device
// without a PIN takes any that is not empty.
bool PinFits(const ScenarioDevice* device, const std::string& given, bool given_is_ansi) {
  if (device == nullptr || !device->pin) return !given.empty();
  if (!given_is_ansi) return given == *device->pin;
  const std::optional<std::string> expected = Utf8ToCp1252(*device->pin);
  return expected && given == *expected;
}

}  // namespace

void PairingDesk::Authenticate(const BD_ADDR& address, std::function<void(PinOutcome)> done) {
  if (IsPaired(address)) {
    done(PinOutcome::kPaired);
    return;
  }
  SendPinRequest(address, std::move(done));
}

void PairingDesk::AuthenticateIncoming(const BD_ADDR& address,
                                       std::function<void(PinOutcome)> done) {
  const std::string& own_pin = context_.adapter().pin;
  if (IsPaired(address) || own_pin.empty()) {
    Authenticate(address, std::move(done));
    return;
  }
  const bool fits = PinFits(context_.FindDevice(address), own_pin, false);
  if (fits) Pair(address);
  const PinOutcome outcome = fits ? PinOutcome::kPaired : PinOutcome::kWrongPin;
  Log("incoming pairing of " + AddressText(address) + " with the adapter's PIN: " +
      std::string(OutcomeWord(outcome)));
  done(outcome);
}

void PairingDesk::RequestPin(const BD_ADDR& address) { SendPinRequest(address, nullptr); }

void PairingDesk::SendPinRequest(const BD_ADDR& address, std::function<void(PinOutcome)> done) {
  PinRequest* open = FindPinRequest(address);
  if (open == nullptr) {
    pin_requests_.push_back({address, {}, 0});
    open = &pin_requests_.back();
    open->timeout = context_.After(context_.settings().request_timeout_ms, [this, address] {
      Finish(address, PinOutcome::kNoAnswer);
    });
  }
  if (done) open->waiting.push_back(std::move(done));
  // Asked again while a dialog may already be open: the program opens one dialog per request.
  context_.Send(AddressMessage(C99OC_PIN_REQUEST, address));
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

void PairingDesk::OnPinReply(std::span<const std::uint8_t> payload) {
  BD_ADDR address{};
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
    outcome = PinFits(context_.FindDevice(address), pin, true) ? PinOutcome::kPaired
                                                               : PinOutcome::kWrongPin;
  }
  Finish(address, outcome);
}

void PairingDesk::OnAuthorizationReply(std::span<const std::uint8_t> payload) {
  BD_ADDR address{};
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
  const auto it = std::find_if(authorization_requests_.begin(), authorization_requests_.end(),
                               [&](const AuthorizationRequest& request) {
                                 return request.address == address && request.id == id;
                               });
  if (it == authorization_requests_.end()) {
    Log(line + ": reply without a request");
    return;
  }
  context_.timers().Cancel(it->timeout);
  std::function<void(bool)> done = std::move(it->done);
  authorization_requests_.erase(it);
  Log(line + ": " + std::string(how));
  if (done) done(accepted);
}

void PairingDesk::Reset() {
  for (const PinRequest& request : pin_requests_) context_.timers().Cancel(request.timeout);
  for (const AuthorizationRequest& request : authorization_requests_) {
    context_.timers().Cancel(request.timeout);
  }
  pin_requests_.clear();
  authorization_requests_.clear();
}

std::vector<std::string> PairingDesk::Describe() const {
  std::vector<std::string> lines;
  for (const BD_ADDR& address : paired_here_) {
    lines.push_back("paired: " + AddressText(address) + (IsPaired(address) ? "" : " (deleted)"));
  }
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

void PairingDesk::Pair(const BD_ADDR& address) {
  // A key unique to this pairing; its bytes mean nothing beyond that.
  LinkKey key{};
  const std::uint32_t serial = ++keys_made_;
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<std::uint8_t>(address[i % 6] ^ (serial >> (8 * (i % 4))) ^ (i * 0x3B));
  }
  const ScenarioDevice* device = context_.FindDevice(address);
  keys_.StoreLinkKey(address, key, device != nullptr ? device->name : std::string());
  paired_here_.insert(address);
}

void PairingDesk::Finish(const BD_ADDR& address, PinOutcome outcome) {
  const auto it =
      std::find_if(pin_requests_.begin(), pin_requests_.end(),
                   [&](const PinRequest& request) { return request.address == address; });
  if (it == pin_requests_.end()) return;
  context_.timers().Cancel(it->timeout);
  std::vector<std::function<void(PinOutcome)>> waiting = std::move(it->waiting);
  pin_requests_.erase(it);
  if (outcome == PinOutcome::kPaired) Pair(address);
  Log("PIN for " + AddressText(address) + ": " + std::string(OutcomeWord(outcome)));
  for (auto& done : waiting) done(outcome);
}

}  // namespace vornik::driver
