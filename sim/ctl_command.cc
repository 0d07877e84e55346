/*
 * Turns the words of a `kolvo-sim ctl` call into a checked CtlCommand, or into an error text that
 * names the bad word. ParseCtlCommand finds the verb in kVerbs, checks the argument count against
 * that entry, then validates each argument by verb and fills only the CtlCommand fields that verb
 * uses. CtlUsage gives the matching help text by hand, and nothing here ties it to the table.
 * EncodeCtlWords and DecodeCtlWords carry the words across the device-control exchange as
 * NUL-separated bytes, so the simulator decodes before it parses.
 */
#include "sim/ctl_command.h"

#include <array>

#include "driver/driver_requests.h"
#include "driver/hex_text.h"
#include "driver/port_name.h"
#include "driver/radio_forms.h"

namespace vornik::sim {

using driver::BD_ADDR;
using driver::FailableName;
using driver::ParseAddressText;
using driver::ParseHexNumber;
using driver::ParsePortName;
using driver::PortName;
using driver::kFailInquiry;
using driver::kFailServiceQuery;
namespace {

// Accepts plain decimal digits only: no sign, spaces or prefix, though leading zeros pass ("007"
// gives 7). The 10-digit cap keeps the 64-bit sum from overflowing, since 9999999999 fits easily.
// The bound is then checked before narrowing: with max 0xFFFFFFFF, "4294967295" passes and
// "4294967296" fails.
std::optional<std::uint32_t> Number(std::string_view text, std::uint32_t max) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// A result with no command, so callers return it straight away as the parse outcome.
CtlParse Error(std::string text) { return {std::nullopt, std::move(text)}; }

// min_args and max_args count only the words after the verb, both ends included.
struct VerbSpec {
  std::string_view word;
  CtlVerb verb;
  std::size_t min_args;
  std::size_t max_args;
};

// Holds one entry per CtlVerb. Words match exactly and case-sensitively against the first word.
constexpr std::array<VerbSpec, 18> kVerbs = {{
    {"pin-request", CtlVerb::kPinRequest, 1, 1},
    {"authorization-request", CtlVerb::kAuthorizationRequest, 2, 2},
    {"text-message", CtlVerb::kTextMessage, 2, 2},
    {"stack", CtlVerb::kStack, 1, 1},
    {"callback", CtlVerb::kCallback, 1, 2},
    {"remove-card", CtlVerb::kRemoveCard, 0, 0},
    {"insert-card", CtlVerb::kInsertCard, 0, 0},
    {"link-loss", CtlVerb::kLinkLoss, 1, 1},
    {"state", CtlVerb::kState, 0, 0},
    {"fail", CtlVerb::kFail, 2, 3},
    {"arrive", CtlVerb::kArrive, 1, 1},
    {"leave", CtlVerb::kLeave, 1, 1},
    {"rename", CtlVerb::kRename, 2, 2},
    {"class", CtlVerb::kClass, 2, 2},
    {"connect", CtlVerb::kConnect, 2, 2},
    {"close", CtlVerb::kClose, 1, 1},
    {"traffic", CtlVerb::kTraffic, 3, 3},
    {"stop-service", CtlVerb::kStopService, 0, 0},
}};

// "0x…" in hex or a decimal number.
std::optional<std::uint32_t> AnyNumber(std::string_view text, std::uint32_t max) {
  // A missing prefix falls back to decimal. With the prefix, the whole text goes to
  // ParseHexNumber, and the bound is checked on the 64-bit value before narrowing.
  if (!text.starts_with("0x") && !text.starts_with("0X")) return Number(text, max);
  const std::optional<std::uint64_t> value = ParseHexNumber(text);
  if (!value || *value > max) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace

// Points to a string literal, so the view never dangles. Any change to kVerbs or to the checks
// below must be copied here by hand.
std::string_view CtlUsage() {
  return "  pin-request ADDR              the device asks for a PIN\n"
         "  authorization-request ADDR ID the device asks to connect (ID 0 to 65535)\n"
         "  text-message NUMBER ADDR      a driver text message (NUMBER 0 to 65535)\n"
         "  stack busy|idle               report the radio module busy or idle\n"
         "  callback N [0|1]              fire helper library callback N (1 to 6);\n"
         "                                the flag goes with callback 3 (default 1)\n"
         "  remove-card                   pull the card: COM99 and the ports disappear\n"
         "  insert-card                   put the card back\n"
         "  link-loss ADDR                break the radio link of the ports to ADDR\n"
         "  state                         print what the simulator knows\n"
         "  fail REQUEST ERROR [COUNT]    the next COUNT (default 1; \"always\": until ERROR 0)\n"
         "                                REQUEST answer with Windows error ERROR; REQUEST is\n"
         "                                a device-control request such as RENUMERATE_PORTS,\n"
         "                                INQUIRY (HCI status of Inquiry Complete) or SDP\n"
         "                                (status of a service query)\n"
         "  arrive ADDR / leave ADDR      the device comes into range or leaves it\n"
         "  rename ADDR NAME              the device's name changes (UTF-8)\n"
         "  class ADDR CLASS              the device's Class of Device changes (0x5A020C)\n"
         "  connect ADDR PORT             the device connects to the own service on PORT\n"
         "  close PORT                    the remote side closes the connection on PORT\n"
         "  traffic PORT in|out RATE      the remote sends (in) or takes (out) RATE bytes per\n"
         "                                real second on PORT; 0 stops\n"
         "  stop-service                  the driver service stops: the simulator ends\n"
         "ADDR is an address text such as 00-0A-3A-12-34-56, PORT a name such as COM5.\n";
}

// Validation follows a fixed order: the verb first, then the argument count, then each argument in
// turn. The first failure returns at once with an error that starts with the verb.
CtlParse ParseCtlCommand(std::span<const std::string> words) {
  if (words.empty()) return Error("no verb given");
  const VerbSpec* known = nullptr;
  // The loop does not stop at a match, so a duplicated word would resolve to its last entry. The
  // table has none.
  for (const VerbSpec& candidate : kVerbs) {
    if (candidate.word == words[0]) known = &candidate;
  }
  if (known == nullptr) return Error("unknown verb \"" + words[0] + "\"");
  const std::span<const std::string> args = words.subspan(1);
  // Because the count is checked here, every args[i] used in the switch below exists. For example,
  // "callback 3 0" has two arguments, within 1 to 2.
  if (args.size() < known->min_args || args.size() > known->max_args) {
    return Error(words[0] + ": wrong number of arguments");
  }
  CtlCommand command;
  command.verb = known->verb;
  // Writes command.address only when parsing succeeds, and reports whether it did.
  const auto address = [&](const std::string& text) {
    const std::optional<BD_ADDR> parsed = ParseAddressText(text);
    if (parsed) command.address = *parsed;
    return parsed.has_value();
  };
  const auto bad = [&](const std::string& text, std::string_view what) {
    return Error(words[0] + ": \"" + text + "\" is not " + std::string(what));
  };
  constexpr std::string_view kAddressWhat = "an address such as 00-0A-3A-12-34-56";
  constexpr std::string_view kPortWhat = "a port name such as COM5";
  // Rejects names for which IsChannel() is true. For accepted names, it stores the parsed name's
  // Text() rather than the raw word.
  const auto port = [&](const std::string& text) {
    const std::optional<PortName> parsed = ParsePortName(text);
    if (parsed && !parsed->IsChannel()) command.text = parsed->Text();
    return parsed && !parsed->IsChannel();
  };
  switch (known->verb) {
    case CtlVerb::kPinRequest:
    case CtlVerb::kLinkLoss:
    case CtlVerb::kArrive:
    case CtlVerb::kLeave:
      if (!address(args[0])) return bad(args[0], kAddressWhat);
      break;
    case CtlVerb::kRename:
      if (!address(args[0])) return bad(args[0], kAddressWhat);
      // A NUL cannot arrive through DecodeCtlWords, which splits on it. This check still guards
      // callers that build the word list directly.
      if (args[1].size() > 248 || args[1].find('\0') != std::string::npos) {
        return bad(args[1], "a name of at most 248 bytes");
      }
      command.text = args[1];
      break;
    case CtlVerb::kClass: {
      if (!address(args[0])) return bad(args[0], kAddressWhat);
      // A Class of Device is three bytes, hence the 24-bit bound. Both hex and decimal are
      // accepted.
      const std::optional<std::uint32_t> value = AnyNumber(args[1], 0xFFFFFF);
      if (!value) return bad(args[1], "a Class of Device such as 0x5A020C");
      command.value = *value;
      break;
    }
    case CtlVerb::kConnect:
      if (!address(args[0])) return bad(args[0], kAddressWhat);
      if (!port(args[1])) return bad(args[1], kPortWhat);
      break;
    case CtlVerb::kClose:
      if (!port(args[0])) return bad(args[0], kPortWhat);
      break;
    case CtlVerb::kTraffic: {
      if (!port(args[0])) return bad(args[0], kPortWhat);
      if (args[1] != "in" && args[1] != "out") return bad(args[1], "in or out");
      // flag true means "out", where the remote takes data.
      command.flag = args[1] == "out";
      // The rate must be decimal, because Number has no hex path.
      const std::optional<std::uint32_t> rate = Number(args[2], 100'000'000);
      if (!rate) return bad(args[2], "a rate from 0 to 100000000 bytes per second");
      command.value = *rate;
      break;
    }
    case CtlVerb::kFail: {
      const std::optional<std::string_view> name = FailableName(args[0]);
      if (!name) {
        return bad(args[0], "a device-control request such as RENUMERATE_PORTS, INQUIRY or SDP");
      }
      command.text = std::string(*name);
      // The error's range depends on the request. An inquiry status must fit in a byte and a
      // service query status in 16 bits. So "fail INQUIRY 0x100" is rejected, while the same
      // number passes for other requests.
      const std::uint32_t max_error = command.text == kFailInquiry       ? 0xFF
                                      : command.text == kFailServiceQuery ? 0xFFFF
                                                                          : 0xFFFFFFFF;
      const std::optional<std::uint32_t> error = AnyNumber(args[1], max_error);
      if (!error) return bad(args[1], "an error number up to " + std::to_string(max_error));
      command.value = *error;
      // With no third word, count keeps its kFailOnce default. "always" maps to kFailAlways. A
      // numeric zero is refused, so a count of 0 cannot be given.
      if (args.size() == 3) {
        const std::optional<std::uint32_t> count =
            args[2] == "always" ? kFailAlways : Number(args[2], 65535);
        if (!count || (args[2] != "always" && *count == 0)) {
          return bad(args[2], "a count from 1 to 65535 or \"always\"");
        }
        command.count = *count;
      }
      break;
    }
    case CtlVerb::kAuthorizationRequest: {
      if (!address(args[0])) return bad(args[0], kAddressWhat);
      // The bound 0xFFFF makes the narrowing to 16 bits lossless. The same holds for the
      // text-message number.
      const std::optional<std::uint32_t> id = Number(args[1], 0xFFFF);
      if (!id) return bad(args[1], "a number from 0 to 65535");
      command.number = static_cast<std::uint16_t>(*id);
      break;
    }
    case CtlVerb::kTextMessage: {
      const std::optional<std::uint32_t> number = Number(args[0], 0xFFFF);
      if (!number) return bad(args[0], "a number from 0 to 65535");
      command.number = static_cast<std::uint16_t>(*number);
      if (!address(args[1])) return bad(args[1], kAddressWhat);
      break;
    }
    case CtlVerb::kStack:
      if (args[0] != "busy" && args[0] != "idle") return bad(args[0], "busy or idle");
      command.flag = args[0] == "busy";
      break;
    case CtlVerb::kCallback: {
      const std::optional<std::uint32_t> number = Number(args[0], 6);
      // Number has no lower bound, so zero is rejected here to give the range 1 to 6.
      if (!number || *number == 0) return bad(args[0], "a callback number from 1 to 6");
      command.number = static_cast<std::uint16_t>(*number);
      // Every callback gets flag true by default. Only callback 3 may override it, and only with
      // exactly "0" or "1".
      command.flag = true;
      if (args.size() == 2) {
        if (*number != 3) return Error("callback: only callback 3 takes a flag");
        if (args[1] != "0" && args[1] != "1") return bad(args[1], "0 or 1");
        command.flag = args[1] == "1";
      }
      break;
    }
    // These verbs take no arguments, and their count of 0 was already enforced.
    case CtlVerb::kRemoveCard:
    case CtlVerb::kInsertCard:
    case CtlVerb::kState:
    case CtlVerb::kStopService:
      break;
  }
  // A successful result always has an empty error.
  return {command, {}};
}

// Joins the words with one NUL between neighbours and none at the end. For example,
// {"stack","busy"} becomes the 10 bytes stack, NUL, busy. An empty list gives no bytes.
std::vector<std::uint8_t> EncodeCtlWords(std::span<const std::string> words) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) bytes.push_back(0);
    bytes.insert(bytes.end(), words[i].begin(), words[i].end());
  }
  return bytes;
}

// Undoes EncodeCtlWords: n NUL bytes give n+1 words, and a trailing NUL gives an empty last word.
// A list holding a single empty word encodes to no bytes and so decodes to no words.
std::vector<std::string> DecodeCtlWords(std::span<const std::uint8_t> input) {
  std::vector<std::string> words;
  // Without this return, empty input would decode to one empty word instead of none.
  if (input.empty()) return words;
  words.emplace_back();
  for (std::uint8_t byte : input) {
    if (byte == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(byte);
    }
  }
  return words;
}

}  // namespace vornik::sim
