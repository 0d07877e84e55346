#pragma once

#include <functional>
#include <optional>
#include <string>

#include "driver/radio_forms.h"

namespace vornik::bluez {

// What the daemon asks our agent, for whoever answers on the driver's behalf (the radio). Calls
// come on the bus's thread; each answer is called at most once, later or at once, and may be
// dropped (the question then ends when the daemon cancels it or its time runs out).
class AgentQuestions {
 public:
  // The typed text for `address`, or none when refused: a legacy PIN, a passkey, or the number
  // that confirms a pairing.
  using TypedAnswer = std::function<void(const std::optional<std::string>& typed)>;
  using Verdict = std::function<void(bool allowed)>;

  // The daemon pairs with `address` and needs something typed.
  virtual void TypingAsked(const driver::BD_ADDR& address, TypedAnswer answer) = 0;
  // `address` wants to connect to our service `uuid` (lower-case 128-bit text).
  virtual void ConnectionAsked(const driver::BD_ADDR& address, const std::string& uuid,
                               Verdict verdict) = 0;
  // The daemon gave up its open questions (the pairing failed or its time ran out); their
  // answers are no longer wanted.
  virtual void QuestionsCancelled() = 0;

 protected:
  ~AgentQuestions() = default;
};

}  // namespace vornik::bluez
