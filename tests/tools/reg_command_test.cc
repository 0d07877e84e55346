/*
 * Checks the registry tool's command-line parser. ParseRegCommand turns an argument list into a
 * RegCommand, which holds a verb, a root and path, a value name, typed data and flags. If the
 * arguments are refused, it returns nothing and writes a reason into the error string.
 * ParseValueData converts /d text for one value kind, and IsYesAnswer decides whether a
 * confirmation reply counts as yes. Each table of cases runs in a loop, and the failure messages
 * name the arguments that broke.
 */
#include "vornik_reg/reg_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornik {
namespace {

using Verb = RegCommand::Verb;
constexpr RegRoot kLm = RegRoot::HKEY_LOCAL_MACHINE;
constexpr RegRoot kCu = RegRoot::HKEY_CURRENT_USER;

// Builds an expected command with only verb and key set, leaving every other field at its default.
// Each case then states only the fields the parse should change.
RegCommand Command(Verb verb, RegKeyName key) {
  RegCommand command;
  command.verb = verb;
  command.key = std::move(key);
  return command;
}

TEST(RegCommandTest, ParsesEveryVerbAndOption) {
  struct Case {
    std::vector<std::string> args;
    RegCommand expected;
  };
  // Copies the command, lets the lambda edit the copy and returns it, so a whole case fits as one
  // expression inside the array initializer.
  const auto with = [](RegCommand command, auto change) {
    change(command);
    return command;
  };
  // Expected bytes for the /d text "1400ab": each pair of hex digits becomes one byte, in order.
  const std::vector<std::uint8_t> bytes = {0x14, 0x00, 0xAB};
  // The rows show several rules: verbs and root names match without case, a trailing backslash is
  // dropped from the path, and a bare root gives an empty path. Options may start with - or /, and
  // a lone /? parses to a default-constructed command.
  const Case cases[] = {
      {{"query", "HKLM\\Software"}, Command(Verb::kQuery, {kLm, "Software"})},
      {{"QUERY", "hkey_current_user\\Software\\Teglar\\", "/S"},
       with(Command(Verb::kQuery, {kCu, "Software\\Teglar"}), [](auto& c) { c.recursive = true; })},
      {{"query", "HKCU", "-v", "Version"},
       with(Command(Verb::kQuery, {kCu, ""}), [](auto& c) { c.value_name = "Version"; })},
      {{"add", "HKCU\\A"}, Command(Verb::kAdd, {kCu, "A"})},
      {{"add", "HKCU\\A", "/v", "Name", "/d", "/usr/bin/x"},
       with(Command(Verb::kAdd, {kCu, "A"}),
            [](auto& c) {
              c.value_name = "Name";
              c.value = RegValue::Text("/usr/bin/x");
            })},
      {{"add", "HKLM\\A", "/ve", "/t", "reg_dword", "/d", "0x1A", "/f"},
       with(Command(Verb::kAdd, {kLm, "A"}),
            [](auto& c) {
              // /ve selects the unnamed default value, kept as an empty name. "0x1A" is read as
              // hexadecimal: 1*16 + 10 = 26.
              c.value_name = "";
              c.value = RegValue::Dword(26);
              c.force = true;
            })},
      {{"add", "HKLM\\A", "/v", "PSM", "/t", "REG_BINARY", "/d", "1400ab"},
       with(Command(Verb::kAdd, {kLm, "A"}),
            [&](auto& c) {
              c.value_name = "PSM";
              c.value = RegValue::Binary(bytes);
            })},
      {{"add", "HKLM\\A", "/v", "N", "/t", "REG_DWORD"},
       with(Command(Verb::kAdd, {kLm, "A"}),
            [](auto& c) {
              c.value_name = "N";
              // With /t but no /d, REG_DWORD data defaults to zero.
              c.value = RegValue::Dword(0);
            })},
      {{"delete", "HKLM\\A\\B", "/f"},
       with(Command(Verb::kDelete, {kLm, "A\\B"}), [](auto& c) { c.force = true; })},
      {{"delete", "HKLM\\A", "/v", "x"},
       with(Command(Verb::kDelete, {kLm, "A"}), [](auto& c) { c.value_name = "x"; })},
      {{"export", "HKEY_LOCAL_MACHINE\\SYSTEM", "/tmp/out.reg", "/y"},
       with(Command(Verb::kExport, {kLm, "SYSTEM"}),
            [](auto& c) {
              // For export, /y sets the same force flag that /f sets for add and delete.
              c.file = "/tmp/out.reg";
              c.force = true;
            })},
      {{"import", "ports.reg"},
       with(Command(Verb::kImport, {}), [](auto& c) { c.file = "ports.reg"; })},
      {{"/?"}, RegCommand{}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto command = ParseRegCommand(c.args, &error);
    // ASSERT ends the test at the first row that fails to parse, since dereferencing the empty
    // optional below would be undefined.
    ASSERT_TRUE(command.has_value()) << ::testing::PrintToString(c.args) << ": " << error;
    EXPECT_EQ(*command, c.expected) << ::testing::PrintToString(c.args);
  }
}

TEST(RegCommandTest, RefusesBadCommandLinesWithAReason) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;  // a part of the message
  };
  // Each row breaks one rule: no verb, an unknown verb, a missing or extra key, or an unsupported
  // root. Others use an empty path segment from a doubled or trailing backslash, an option unknown
  // to or foreign to the verb, or a missing option argument. The rest have conflicting or repeated
  // names, /d without /v, an unsupported /t kind, data that does not fit its kind, or a name that
  // is not valid UTF-8.
  const Case cases[] = {
      {{}, "no command"},
      {{"list", "HKLM"}, "unknown command"},
      {{"query"}, "missing"},
      {{"query", "HKLM", "HKCU"}, "too many"},
      {{"query", "HKCR\\Software"}, "invalid key name"},
      {{"query", "HKLMX"}, "invalid key name"},
      {{"query", "HKLM\\a\\\\b"}, "invalid key name"},
      {{"query", "HKLM\\\\"}, "invalid key name"},
      {{"query", "HKLM", "/x"}, "unknown option"},
      {{"query", "HKLM", "/f"}, "does not belong"},
      {{"import", "a.reg", "/s"}, "does not belong"},
      {{"add", "HKLM\\A", "/v"}, "needs an argument"},
      {{"add", "HKLM\\A", "/v", "a", "/ve"}, "only one"},
      {{"add", "HKLM\\A", "/v", "a", "/v", "b"}, "twice"},
      {{"add", "HKLM\\A", "/d", "x"}, "need /v"},
      {{"add", "HKLM\\A", "/v", "a", "/t", "REG_MULTI_SZ"}, "unknown value kind"},
      {{"add", "HKLM\\A", "/v", "a", "/t", "REG_DWORD", "/d", "ten"}, "invalid REG_DWORD"},
      {{"add", "HKLM\\A", "/v", "a", "/t", "REG_BINARY", "/d", "123"}, "invalid REG_BINARY"},
      {{"add", "HKLM\\A", "/v", "\xC3"}, "UTF-8"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseRegCommand(c.args, &error).has_value()) << c.reason;
    // Only a substring of the message is matched, so wording around the reason can change without
    // breaking this check.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(RegCommandTest, ParsesValueDataOfEachKind) {
  struct Case {
    RegKind kind;
    std::string text;
    std::optional<RegValue> expected;
  };
  const std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0x1a};
  // REG_SZ text is kept verbatim, quotes and backslashes included. REG_DWORD takes decimal or
  // 0x/0X hex up to 4294967295. It rejects a sign, trailing space, empty text, a bare prefix, and
  // one past the 32-bit range. REG_BINARY needs an even number of hex digits with no separators;
  // empty text yields an empty byte list.
  const Case cases[] = {
      {RegKind::kSz, "a \\ \"b\"", RegValue::Text("a \\ \"b\"")},
      {RegKind::kDword, "10", RegValue::Dword(10)},
      {RegKind::kDword, "4294967295", RegValue::Dword(0xFFFFFFFFu)},
      {RegKind::kDword, "0xFFFFFFFF", RegValue::Dword(0xFFFFFFFFu)},
      {RegKind::kDword, "0Xa", RegValue::Dword(10)},
      {RegKind::kDword, "4294967296", std::nullopt},
      {RegKind::kDword, "0x100000000", std::nullopt},
      {RegKind::kDword, "-1", std::nullopt},
      {RegKind::kDword, "+1", std::nullopt},
      {RegKind::kDword, "0x", std::nullopt},
      {RegKind::kDword, "12 ", std::nullopt},
      {RegKind::kDword, "", std::nullopt},
      {RegKind::kBinary, "00ff1A", RegValue::Binary(bytes)},
      {RegKind::kBinary, "", RegValue::Binary({})},
      {RegKind::kBinary, "0", std::nullopt},
      {RegKind::kBinary, "0g", std::nullopt},
      {RegKind::kBinary, "00,01", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseValueData(c.kind, c.text), c.expected) << c.text;
}

TEST(RegCommandTest, OnlyYesConfirms) {
  // Case and surrounding whitespace, including a trailing carriage return, are ignored. Only the
  // whole word y or yes counts, and an empty reply is a no.
  for (const char* yes : {"y", "Y", "yes", "YES", " Yes\r"}) EXPECT_TRUE(IsYesAnswer(yes)) << yes;
  for (const char* no : {"", "n", "no", "yess", "ja", "y es"}) EXPECT_FALSE(IsYesAnswer(no)) << no;
}

}  // namespace
}  // namespace vornik
