#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "vornik_reg/reg_names.h"

namespace vornik {

// One call of vornik-reg, as its command line states it.
struct RegCommand {
  enum class Verb { kHelp, kQuery, kAdd, kDelete, kExport, kImport };

  Verb verb = Verb::kHelp;
  RegKeyName key;
  std::optional<std::string> value_name;  // /v NAME, or "" for /ve; none: the key itself
  RegValue value = RegValue::Text("");    // add: /t and /d
  bool recursive = false;                 // query /s
  bool force = false;                     // add and delete /f, export /y
  std::string file;                       // export and import

  bool operator==(const RegCommand&) const = default;
};

// The usage text, for /? and for a call without arguments.
extern const std::string_view kRegUsage;

// Parses the arguments after the program's name; on failure a message for the user is put in
// `error`. Arguments must be UTF-8.
std::optional<RegCommand> ParseRegCommand(std::span<const std::string> args, std::string* error);

// The data of /d for a value of `kind`: REG_SZ the text, REG_DWORD a decimal number or 0x and
// up to eight hex digits, REG_BINARY pairs of hex digits. Empty when malformed.
std::optional<RegValue> ParseValueData(RegKind kind, std::string_view text);

// An answer to a (Yes/No) question: "y" or "yes" in any case, blanks around allowed.
bool IsYesAnswer(std::string_view answer);

}  // namespace vornik
