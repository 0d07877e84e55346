#include "sim/ctl_command.h"

#include <array>

#include "sdp/address.h"

namespace vornik::sim {
namespace {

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

CtlParse Error(std::string text) { return {std::nullopt, std::move(text)}; }

struct VerbSpec {
  std::string_view word;
  CtlVerb verb;
  std::size_t min_args;
  std::size_t max_args;
};

constexpr std::array<VerbSpec, 9> kVerbs = {{
    {"pin-request", CtlVerb::kPinRequest, 1, 1},
    {"authorization-request", CtlVerb::kAuthorizationRequest, 2, 2},
    {"text-message", CtlVerb::kTextMessage, 2, 2},
    {"stack", CtlVerb::kStack, 1, 1},
    {"callback", CtlVerb::kCallback, 1, 2},
    {"remove-card", CtlVerb::kRemoveCard, 0, 0},
    {"insert-card", CtlVerb::kInsertCard, 0, 0},
    {"link-loss", CtlVerb::kLinkLoss, 1, 1},
    {"state", CtlVerb::kState, 0, 0},
}};

}  // namespace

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
         "ADDR is an address text such as 00-0A-3A-12-34-56.\n";
}

CtlParse ParseCtlCommand(std::span<const std::string> words) {
  if (words.empty()) return Error("no verb given");
  const VerbSpec* known = nullptr;
  for (const VerbSpec& candidate : kVerbs) {
    if (candidate.word == words[0]) known = &candidate;
  }
  if (known == nullptr) return Error("unknown verb \"" + words[0] + "\"");
  const std::span<const std::string> args = words.subspan(1);
  if (args.size() < known->min_args || args.size() > known->max_args) {
    return Error(words[0] + ": wrong number of arguments");
  }
  CtlCommand command;
  command.verb = known->verb;
  const auto address = [&](const std::string& text) {
    const std::optional<BD_ADDR> parsed = ParseAddressText(text);
    if (parsed) command.address = *parsed;
    return parsed.has_value();
  };
  const auto bad = [&](const std::string& text, std::string_view what) {
    return Error(words[0] + ": \"" + text + "\" is not " + std::string(what));
  };
  constexpr std::string_view kAddressWhat = "an address such as 00-0A-3A-12-34-56";
  switch (known->verb) {
    case CtlVerb::kPinRequest:
    case CtlVerb::kLinkLoss:
      if (!address(args[0])) return bad(args[0], kAddressWhat);
      break;
    case CtlVerb::kAuthorizationRequest: {
      if (!address(args[0])) return bad(args[0], kAddressWhat);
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
      if (!number || *number == 0) return bad(args[0], "a callback number from 1 to 6");
      command.number = static_cast<std::uint16_t>(*number);
      command.flag = true;
      if (args.size() == 2) {
        if (*number != 3) return Error("callback: only callback 3 takes a flag");
        if (args[1] != "0" && args[1] != "1") return bad(args[1], "0 or 1");
        command.flag = args[1] == "1";
      }
      break;
    }
    case CtlVerb::kRemoveCard:
    case CtlVerb::kInsertCard:
    case CtlVerb::kState:
      break;
  }
  return {command, {}};
}

std::vector<std::uint8_t> EncodeCtlWords(std::span<const std::string> words) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) bytes.push_back(0);
    bytes.insert(bytes.end(), words[i].begin(), words[i].end());
  }
  return bytes;
}

std::vector<std::string> DecodeCtlWords(std::span<const std::uint8_t> input) {
  std::vector<std::string> words;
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
