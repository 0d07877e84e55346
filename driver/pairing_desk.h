#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "driver/driver_context.h"
#include "driver/link_key_store.h"
#include "driver/radio.h"
#include "driver/radio_forms.h"

namespace vornik::driver {

enum class PinOutcome {
  kPaired,    // the PINs of both sides matched, or the device was paired already
  kRefused,   // the program refused the request
  kWrongPin,  // the PINs differ
  kNoAnswer,  // no reply within the driver's time-out
};

// The driver's side of pairing and authorization. A device is paired while the store holds its
// link key, so a pairing the program deletes asks again. The radio pairs and asks for the PIN
// when a link needs one; the driver asks the program, whose PIN reply carries the typed bytes in
// its ANSI code page (Windows-1252 here) and goes to the radio as UTF-8 text. An incoming pairing
// is answered with the adapter's PIN when one is set, else the program is asked, once per device
// while its request is open. Requests left open end after the adapter's request time-out.
class PairingDesk final : private PairingListener {
 public:
  // `context`, `keys` and `radio` outlive the desk.
  PairingDesk(DriverContext& context, LinkKeyStore& keys, Radio& radio);

  // Makes sure a link that the remote device opened is authenticated: at once when the device is
  // paired, else after the radio's pairing, which the adapter's PIN decides when it has one.
  // `done` runs exactly once (not for a Reset). Outgoing links are authenticated by the radio.
  void AuthenticateIncoming(const BD_ADDR& address, std::function<void(PinOutcome)> done);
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
  // Forgets running pairings and open requests (their callbacks do not run) but keeps the link
  // keys.
  void Reset();

  // Lines for the state report.
  std::vector<std::string> Describe() const;

 private:
  struct Pairing {
    std::vector<std::function<void(PinOutcome)>> waiting;
    bool with_adapter_pin = false;                 // an incoming link: the adapter's PIN answers
    PinOutcome unanswered = PinOutcome::kRefused;  // why no PIN went to the radio
  };
  struct AuthorizationRequest {
    BD_ADDR address{};
    std::uint16_t id = 0;
    std::function<void(bool)> done;
    VirtualTimers::Id timeout = 0;
  };

  // PairingListener
  void PinRequested(const BD_ADDR& address) override;
  void PairingEnded(const BD_ADDR& address, std::uint8_t status, const LinkKey& key,
                    const std::string& name) override;
  void AuthorizationRequested(const BD_ADDR& address, std::uint16_t id) override;

  // The running pairing with `address`; a new one is made, and the radio asked, when none runs.
  Pairing& Begin(const BD_ADDR& address);
  // Ends the program's PIN request for `address`; false when none was open.
  bool CloseProgramRequest(const BD_ADDR& address);
  // Tells the radio that no PIN comes, and why.
  void AnswerWithout(const BD_ADDR& address, PinOutcome why);
  void FinishAuthorization(const BD_ADDR& address, std::uint16_t id, bool accepted,
                           std::string_view how);
  void Log(std::string line);

  DriverContext& context_;
  LinkKeyStore& keys_;
  Radio& radio_;
  std::map<BD_ADDR, Pairing> pairings_;
  std::map<BD_ADDR, VirtualTimers::Id>
      pin_requests_;  // open with the program, with their time-outs
  std::vector<AuthorizationRequest> authorization_requests_;
  std::set<BD_ADDR> always_accepted_;
  std::set<BD_ADDR> paired_here_;  // paired since the start, for the state report
  std::uint16_t last_authorization_id_ = 0;
  std::vector<std::string> log_;  // what the replies did, newest last
};

}  // namespace vornik::driver
