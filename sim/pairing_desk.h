#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "link/bd_addr.h"
#include "sim/driver_context.h"

namespace vornik::sim {

enum class PinOutcome {
  kPaired,    // the program gave the PIN the remote side expects
  kRefused,   // the program refused the request
  kWrongPin,  // the program gave a PIN that the remote side does not take
  kNoAnswer,  // no reply within the driver's time-out
};

// The driver's side of pairing and authorization: raises PIN and authorization requests, takes
// the program's replies, checks a PIN against the remote device's, and keeps the link keys of
// the devices paired since the start (in memory only).
class PairingDesk {
 public:
  explicit PairingDesk(DriverContext& context) : context_(context) {}

  // Makes sure the link to `address` is authenticated: at once when the device is paired,
  // else after a PIN request and its reply. `done` runs exactly once (not for a Reset).
  void Authenticate(const BD_ADDR& address, std::function<void(PinOutcome)> done);
  // A PIN request raised by hand; its outcome is only recorded.
  void RequestPin(const BD_ADDR& address);
  void RequestAuthorization(const BD_ADDR& address, std::uint16_t id);

  // Payloads of C99OC_PIN_REPLY (24 bytes) and C99OC_AUTHORIZATION_REPLY (10 bytes). A reply
  // that matches no open request is recorded and otherwise ignored.
  void OnPinReply(std::span<const std::uint8_t> payload);
  void OnAuthorizationReply(std::span<const std::uint8_t> payload);

  bool IsPaired(const BD_ADDR& address) const { return paired_.contains(address); }
  // Forgets open requests (their callbacks do not run) but keeps the link keys.
  void Reset();

  // Lines for the state report.
  std::vector<std::string> Describe() const;

 private:
  struct PinRequest {
    BD_ADDR address{};
    std::vector<std::function<void(PinOutcome)>> waiting;
    VirtualTimers::Id timeout = 0;
  };
  struct AuthorizationRequest {
    BD_ADDR address{};
    std::uint16_t id = 0;
  };

  PinRequest* FindPinRequest(const BD_ADDR& address);
  void SendPinRequest(const BD_ADDR& address, std::function<void(PinOutcome)> done);
  void Finish(const BD_ADDR& address, PinOutcome outcome);
  void Log(std::string line);

  DriverContext& context_;
  std::vector<PinRequest> pin_requests_;
  std::vector<AuthorizationRequest> authorization_requests_;
  std::set<BD_ADDR> paired_;
  std::set<BD_ADDR> always_accepted_;
  std::vector<std::string> log_;  // what the replies did, newest last
};

// How long the driver waits for the program's answer to a PIN request.
inline constexpr VirtualMs kPinTimeoutMs = 30000;

}  // namespace vornik::sim
