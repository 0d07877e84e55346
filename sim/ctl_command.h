#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/radio_forms.h"
#include "driver/request_failures.h"

namespace vornik::sim {

// The verbs of `kolvo-sim ctl`, which inject events into a running simulator.
enum class CtlVerb {
  kPinRequest,            // pin-request ADDR
  kAuthorizationRequest,  // authorization-request ADDR ID
  kTextMessage,           // text-message NUMBER ADDR
  kStack,                 // stack busy|idle
  kCallback,              // callback N [0|1]   (the flag goes with callback 3, default 1)
  kRemoveCard,            // remove-card
  kInsertCard,            // insert-card
  kLinkLoss,              // link-loss ADDR
  kState,                 // state
  kFail,                  // fail REQUEST ERROR [COUNT|always]
  kArrive,                // arrive ADDR
  kLeave,                 // leave ADDR
  kRename,                // rename ADDR NAME
  kClass,                 // class ADDR CLASS
  kConnect,               // connect ADDR PORT
  kClose,                 // close PORT
  kTraffic,               // traffic PORT in|out RATE
  kStopService,           // stop-service
};

// How often an armed failure strikes when no count is given.
inline constexpr std::uint32_t kFailOnce = 1;
using driver::kFailAlways;

struct CtlCommand {
  CtlVerb verb = CtlVerb::kState;
  driver::BD_ADDR address{};
  std::uint16_t number = 0;  // authorization id, text number, callback number
  bool flag = false;         // stack busy; callback 3's open flag; traffic towards the remote
  std::string text;          // the request to fail (upper case), the new name (UTF-8), the port
  std::uint32_t value = 0;   // the error or status to fail with, the class, the rate in bytes/s
  std::uint32_t count = kFailOnce;  // how many requests fail; kFailAlways: until disarmed
};

struct CtlParse {
  std::optional<CtlCommand> command;
  std::string error;  // when `command` is empty
};

// `words` are the verb and its arguments.
CtlParse ParseCtlCommand(std::span<const std::string> words);

// The verbs with their arguments, one per line.
std::string_view CtlUsage();

// What the simulator answers to a command.
struct CtlReply {
  bool ok = true;
  std::string text;  // printed by `kolvo-sim ctl`, on stdout when ok, else on stderr
};

// The request code of a ctl exchange on the simulator's own device-control socket; its input is
// the words joined by NUL bytes, its output the reply text, its error 0 for ok.
inline constexpr std::uint32_t kCtlRequestCode = 0x53494D01;
inline constexpr std::uint32_t kCtlReplyCapacity = 65536;

std::vector<std::uint8_t> EncodeCtlWords(std::span<const std::string> words);
std::vector<std::string> DecodeCtlWords(std::span<const std::uint8_t> input);

}  // namespace vornik::sim
