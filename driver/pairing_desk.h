#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "driver/driver_context.h"
#include "driver/link_key_store.h"
#include "driver/radio_forms.h"

namespace vornik::driver {

enum class PinOutcome {
  kPaired,    // the PINs of both sides matched, or the device was paired already
  kRefused,   // the program refused the request
  kWrongPin,  // the PINs differ
  kNoAnswer,  // no reply within the driver's time-out
};

// The driver's side of pairing and authorization. A device is paired while the store holds its
// link key, so a pairing the program deletes asks again. Outgoing links ask the program for the
// PIN; the PIN reply carries the typed bytes (the program's ANSI code page, Windows-1252 here),
// which are compared byte for byte with the device's PIN in that code page. An incoming pairing
// is answered with the adapter's PIN when one is set (UTF-8 as the program set it), else the
// program is asked. Requests left open end after the adapter's request time-out.
class PairingDesk {
 public:
  // `context` and `keys` outlive the desk.
  PairingDesk(DriverContext& context, LinkKeyStore& keys) : context_(context), keys_(keys) {}

  // Makes sure an outgoing link to `address` is authenticated: at once when the device is paired,
  // else after a PIN request and its reply. `done` runs exactly once (not for a Reset).
  void Authenticate(const BD_ADDR& address, std::function<void(PinOutcome)> done);
  // The same for a link the remote device opened: decided by the adapter's PIN when it has one.
  void AuthenticateIncoming(const BD_ADDR& address, std::function<void(PinOutcome)> done);
  // A PIN request raised by hand; its outcome is only recorded.
  void RequestPin(const BD_ADDR& address);
  // Asks the program whether the device may connect; `done` (may be empty) gets the answer, false
  // also for the time-out. A device accepted "always" is accepted without asking.
  void RequestAuthorization(const BD_ADDR& address, std::uint16_t id,
                            std::function<void(bool)> done = nullptr);
  // A fresh request id for an incoming connection.
  std::uint16_t NextAuthorizationId() { return ++last_authorization_id_; }

  // Payloads of C99OC_PIN_REPLY (24 bytes) and C99OC_AUTHORIZATION_REPLY (10 bytes). A reply
  // that matches no open request is recorded and otherwise ignored.
  void OnPinReply(std::span<const std::uint8_t> payload);
  void OnAuthorizationReply(std::span<const std::uint8_t> payload);

  bool IsPaired(const BD_ADDR& address) const { return keys_.HasLinkKey(address); }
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
    std::function<void(bool)> done;
    VirtualTimers::Id timeout = 0;
  };

  PinRequest* FindPinRequest(const BD_ADDR& address);
  void SendPinRequest(const BD_ADDR& address, std::function<void(PinOutcome)> done);
  void Finish(const BD_ADDR& address, PinOutcome outcome);
  void FinishAuthorization(const BD_ADDR& address, std::uint16_t id, bool accepted,
                           std::string_view how);
  void Pair(const BD_ADDR& address);
  void Log(std::string line);

  DriverContext& context_;
  LinkKeyStore& keys_;
  std::vector<PinRequest> pin_requests_;
  std::vector<AuthorizationRequest> authorization_requests_;
  std::set<BD_ADDR> always_accepted_;
  std::set<BD_ADDR> paired_here_;  // paired since the start, for the state report
  std::uint16_t last_authorization_id_ = 0;
  std::uint32_t keys_made_ = 0;
  std::vector<std::string> log_;  // what the replies did, newest last
};

}  // namespace vornik::driver
