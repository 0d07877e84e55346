/*
 * Turns vornik-reg's command line into a RegCommand. The first argument picks a verb by
 * case-insensitive name, later arguments are sorted into positionals and options, and each option
 * is checked against the verb's allowed set from VerbRules before its argument is taken. After
 * that loop the positional count is checked, the key name is parsed (except for import), and /t
 * and /d become a RegValue through ParseValueData. Each failure writes a message for the user into
 * `error` and returns nothing; IsYesAnswer reads a yes or no answer.
 */
#include "vornik_reg/reg_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/codepage.h"

namespace vornik {
namespace {

using Verb = RegCommand::Verb;

// The options of all verbs; each verb accepts a subset.
enum class Option { kValue, kDefaultValue, kKind, kData, kForce, kRecursive, kYes };

// Maps an option's spelling after its leading / or - to its Option; takes_argument marks the
// options that consume the next argument.
struct OptionName {
  std::string_view name;
  Option option;
  bool takes_argument;
};

// Spellings are compared case-insensitively, so "/V" and "-VE" match too.
constexpr std::array<OptionName, 7> kOptions = {{
    {"v", Option::kValue, true},
    {"ve", Option::kDefaultValue, false},
    {"t", Option::kKind, true},
    {"d", Option::kData, true},
    {"f", Option::kForce, false},
    {"s", Option::kRecursive, false},
    {"y", Option::kYes, false},
}};

// The grammar of one verb: its name, the exact number of positional arguments it needs, and the
// options it accepts.
struct VerbRule {
  std::string_view name;
  Verb verb;
  std::size_t positionals;  // KEY, KEY FILE or FILE
  std::vector<Option> options;
};

// A function-local static built on first call; ParseRegCommand walks the five verbs in this order.
const std::array<VerbRule, 5>& VerbRules() {
  static const std::array<VerbRule, 5> rules = {{
      {"query", Verb::kQuery, 1, {Option::kValue, Option::kDefaultValue, Option::kRecursive}},
      {"add",
       Verb::kAdd,
       1,
       {Option::kValue, Option::kDefaultValue, Option::kKind, Option::kData, Option::kForce}},
      {"delete", Verb::kDelete, 1, {Option::kValue, Option::kDefaultValue, Option::kForce}},
      {"export", Verb::kExport, 2, {Option::kYes}},
      {"import", Verb::kImport, 1, {}},
  }};
  return rules;
}

// Returns null for anything not starting with / or -, for a lone "/" or "-", and for an unknown
// spelling, so "--help" after the verb finds nothing.
const OptionName* FindOption(std::string_view arg) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return nullptr;
  for (const OptionName& option : kOptions) {
    if (EqualsIgnoringCase(arg.substr(1), option.name)) return &option;
  }
  return nullptr;
}

// "-x" and "/x" look like options; "/tmp/a.reg" is a path.
bool LooksLikeOption(std::string_view arg) {
  // A second slash marks a path, so "/tmp/a.reg" is a positional, while "/a.reg" counts as an
  // unknown option.
  return arg.size() >= 2 &&
         (arg[0] == '-' || (arg[0] == '/' && arg.find('/', 1) == std::string_view::npos));
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Wraps text in double quotes for error messages, without escaping quotes inside it.
std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

}  // namespace

const std::string_view kRegUsage =
    "Usage:\n"
    "  vornik-reg query KEY [/v NAME | /ve] [/s]\n"
    "  vornik-reg add KEY [/v NAME | /ve] [/t KIND] [/d DATA] [/f]\n"
    "  vornik-reg delete KEY [/v NAME | /ve] [/f]\n"
    "  vornik-reg export KEY FILE [/y]\n"
    "  vornik-reg import FILE\n"
    "\n"
    "  KEY   HKLM or HKCU (or HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER), then \\ and the path\n"
    "  /v    the value NAME; /ve the default (unnamed) value\n"
    "  /s    query all subkeys too\n"
    "  /t    REG_SZ (default), REG_DWORD or REG_BINARY\n"
    "  /d    the data: text; a decimal number or 0x and hex digits; pairs of hex digits\n"
    "  /f    do not ask before overwriting or deleting; /y overwrites FILE without asking\n"
    "\n"
    "Export writes the registry editor's format (UTF-16 with byte order mark); import reads it\n"
    "in UTF-16 or UTF-8 and applies all of a file or nothing. The registry lies below\n"
    "$VORNIK_ROOT. Without /f a question is asked on standard input; no answer means no.\n";

std::optional<RegCommand> ParseRegCommand(std::span<const std::string> args, std::string* error) {
  if (args.empty()) {
    *error = "no command given";
    return std::nullopt;
  }
  for (const std::string& arg : args) {
    // Every argument is checked here, before the help test, so "help" followed by an invalid
    // argument is refused.
    if (!Utf8ToUtf16(arg)) {
      *error = "an argument is not valid UTF-8";
      return std::nullopt;
    }
  }
  RegCommand command;
  // An exact, case-sensitive help spelling as the first argument returns the default RegCommand,
  // whose verb is kHelp, and the remaining arguments are ignored.
  for (std::string_view help : {"/?", "-?", "-h", "--help", "help"}) {
    if (args[0] == help) return command;
  }
  const VerbRule* rule = nullptr;
  // Compared case-insensitively, so "QUERY" selects query.
  for (const VerbRule& candidate : VerbRules()) {
    if (EqualsIgnoringCase(args[0], candidate.name)) rule = &candidate;
  }
  if (rule == nullptr) {
    *error = "unknown command " + Quoted(args[0]);
    return std::nullopt;
  }
  command.verb = rule->verb;

  std::vector<std::string> positionals;
  std::vector<Option> seen;
  std::optional<RegKind> kind;
  std::optional<std::string> data;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const OptionName* option = FindOption(arg);
    if (option == nullptr) {
      // Anything that is neither an option nor shaped like one is a positional, wherever it stands
      // among the options.
      if (LooksLikeOption(arg)) {
        *error = "unknown option " + Quoted(arg);
        return std::nullopt;
      }
      positionals.push_back(arg);
      continue;
    }
    if (std::find(rule->options.begin(), rule->options.end(), option->option) ==
        rule->options.end()) {
      *error = "option " + Quoted(arg) + " does not belong to " + std::string(rule->name);
      return std::nullopt;
    }
    // /v and /ve are different Options, so this check lets the pair through; the value_name test
    // below rejects it.
    if (std::find(seen.begin(), seen.end(), option->option) != seen.end()) {
      *error = "option " + Quoted(arg) + " is given twice";
      return std::nullopt;
    }
    seen.push_back(option->option);
    std::string argument;
    // An option's argument is the next argument taken as is, even if it looks like an option: "/d
    // /f" sets the data to "/f".
    if (option->takes_argument) {
      if (i + 1 == args.size()) {
        *error = "option " + Quoted(arg) + " needs an argument";
        return std::nullopt;
      }
      argument = args[++i];
    }
    switch (option->option) {
      case Option::kValue:
      case Option::kDefaultValue:
        if (command.value_name) {
          *error = "only one of /v and /ve may be given";
          return std::nullopt;
        }
        // /ve leaves argument empty, so value_name becomes "" for the default value.
        command.value_name = argument;
        break;
      case Option::kKind:
        kind = ParseKindName(argument);
        if (!kind) {
          *error = "unknown value kind " + Quoted(argument) + " (REG_SZ, REG_DWORD, REG_BINARY)";
          return std::nullopt;
        }
        break;
      case Option::kData:
        data = argument;
        break;
      case Option::kForce:
      // /f and /y both set force; no verb accepts both.
      case Option::kYes:
        command.force = true;
        break;
      case Option::kRecursive:
        command.recursive = true;
        break;
    }
  }

  // The count must match exactly: query, add, delete and import take one positional, and export
  // takes two (KEY FILE).
  if (positionals.size() != rule->positionals) {
    *error =
        positionals.size() < rule->positionals ? "arguments are missing" : "too many arguments";
    return std::nullopt;
  }
  // The single positional of import is its file, and no key is parsed.
  if (command.verb == Verb::kImport) {
    command.file = positionals[0];
    return command;
  }
  const auto key = ParseKeyName(positionals[0]);
  if (!key) {
    *error = "invalid key name " + Quoted(positionals[0]) +
             ": it begins with HKLM, HKCU, HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, and no name "
             "between two \\ is empty";
    return std::nullopt;
  }
  command.key = *key;
  if (command.verb == Verb::kExport) command.file = positionals[1];
  // An invalid key name is reported before this check.
  if ((kind || data) && !command.value_name) {
    *error = "/t and /d need /v or /ve";
    return std::nullopt;
  }
  // Without /t the kind is REG_SZ.
  const RegKind value_kind = kind.value_or(RegKind::kSz);
  if (data) {
    const auto value = ParseValueData(value_kind, *data);
    if (!value) {
      *error = "invalid " + std::string(KindName(value_kind)) + " data " + Quoted(*data);
      return std::nullopt;
    }
    command.value = *value;
  } else {
    // Without /d the value is empty text or empty bytes, or a DWORD of 0 for REG_DWORD: "add
    // HKCU\X /v N /t REG_DWORD" sets N to 0.
    command.value =
        RegValue{value_kind, value_kind == RegKind::kDword ? RegValue::Dword(0).data
                                                           : std::vector<std::uint8_t>()};
  }
  return command;
}

std::optional<RegValue> ParseValueData(RegKind kind, std::string_view text) {
  switch (kind) {
    case RegKind::kSz:
      return RegValue::Text(text);
    case RegKind::kDword: {
      int base = 10;
      // Only text longer than two characters switches to hex, so "0x" alone is parsed as decimal
      // and rejected at the x, while "0x1F" yields 31.
      if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
      }
      // The first character must be a digit of the chosen base.
      if (text.empty() ||
          !(base == 16 ? IsHexDigit(text[0]) : (text[0] >= '0' && text[0] <= '9'))) {
        return std::nullopt;
      }
      std::uint32_t number = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number, base);
      // A number above 4294967295 gives result_out_of_range, and trailing text leaves end short of
      // the text's end; both are refused.
      if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
      return RegValue::Dword(number);
    }
    case RegKind::kBinary: {
      // Odd lengths are refused. Empty text gives an empty binary value, and "0aFF" gives the
      // bytes 0x0a and 0xff.
      if (text.size() % 2 != 0) return std::nullopt;
      std::vector<std::uint8_t> bytes;
      for (std::size_t i = 0; i < text.size(); i += 2) {
        // Both digits are checked first, so from_chars always reads exactly two.
        if (!IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) return std::nullopt;
        std::uint8_t byte = 0;
        std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
        bytes.push_back(byte);
      }
      return RegValue::Binary(bytes);
    }
  }
  return std::nullopt;
}

bool IsYesAnswer(std::string_view answer) {
  const std::size_t start = answer.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return false;
  // Blanks, tabs and carriage returns are trimmed from both sides. Empty text, or text of only
  // those characters, is no, and "  Yes\r" is yes.
  answer = answer.substr(start, answer.find_last_not_of(" \t\r") - start + 1);
  return EqualsIgnoringCase(answer, "y") || EqualsIgnoringCase(answer, "yes");
}

}  // namespace vornik
