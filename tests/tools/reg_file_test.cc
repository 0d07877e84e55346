/*
 * Checks reading and writing of .reg files. DecodeRegFile turns raw file bytes into UTF-8 text,
 * and EncodeRegFile does the reverse as UTF-16 little-endian with a byte order mark. FormatRegFile
 * renders keys and their values under one root in the registry editor's layout. ParseRegFile turns
 * text into an ordered list of RegEdit operations, or reports the line and reason of its first
 * fault. A round trip links formatter and parser: formatted keys must parse back into one
 * create-key edit per key, followed by one set-value edit per value.
 */
#include "vornik_reg/reg_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornik {
namespace {

using Op = RegEdit::Op;
constexpr RegRoot kLm = RegRoot::HKEY_LOCAL_MACHINE;
constexpr RegRoot kCu = RegRoot::HKEY_CURRENT_USER;

// Returns n bytes counting up from 0, wrapping after 255 through the cast. Long binary values
// therefore give predictable hex lines.
std::vector<std::uint8_t> Count(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

TEST(RegFileTest, DecodesUtf16WithByteOrderMarkAndUtf8) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::optional<std::string> text;
  };
  // Bytes that start with the UTF-16 LE byte order mark are read as UTF-16, with surrogate pairs
  // combined into one character. An odd byte count or an unpaired surrogate yields nullopt. Other
  // input has a UTF-8 byte order mark stripped, and the rest must be well-formed UTF-8.
  const Case cases[] = {
      {"\xFF\xFEW\0i\0\xE4\0"s, "Wi\xC3\xA4"},
      {"\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},  // a surrogate pair
      {"\xFF\xFE"s, ""},
      {"\xFF\xFEW"s, std::nullopt},            // half a code unit
      {"\xFF\xFE\x00\xDC"s, std::nullopt},     // lone low surrogate
      {"\xFF\xFE\x3D\xD8W\0"s, std::nullopt},  // high surrogate without its pair
      {"\xEF\xBB\xBF"
       "f\xC3\xBCr",
       "f\xC3\xBCr"},
      {"f\xC3\xBCr", "f\xC3\xBCr"},
      {"f\xFCr", std::nullopt},    // Windows-1252, not UTF-8
      {"\xC0\xAF", std::nullopt},  // overlong
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeRegFile(c.bytes), c.text) << c.bytes;
}

TEST(RegFileTest, EncodesAsWindowsWritesIt) {
  using namespace std::string_literals;
  // The output starts with the UTF-16 LE byte order mark, and CR and LF each become one code unit.
  EXPECT_EQ(EncodeRegFile("W\xC3\xA4\r\n"), "\xFF\xFEW\0\xE4\0\r\0\n\0"s);
  // A character outside the basic plane is written as a surrogate pair.
  EXPECT_EQ(EncodeRegFile("\xF0\x9F\x98\x80"), "\xFF\xFE\x3D\xD8\x00\xDE"s);
  // Input that is not valid UTF-8 makes encoding fail.
  EXPECT_EQ(EncodeRegFile("\xFF"), std::nullopt);
}

// The layout of the registry editor: header, blank line, each key followed by a blank line,
// lower-case hex, byte lists broken at column 77 and continued after two blanks.
TEST(RegFileTest, FormatsLikeTheRegistryEditor) {
  // A key with no values still gets its own bracket line, and value lines follow their key in the
  // given order.
  const std::vector<RegKeyContents> keys = {
      {"SYSTEM\\Kolvo", {}},
      {"SYSTEM\\Kolvo\\4",
       {
           {"FRIENDLYNAME", RegValue::Text("Dial \"up\" auf C:\\x an COM5")},
           {"", RegValue::Text("line\r\nbreak")},
           {"LocalService", RegValue::Dword(10)},
           {"Empty", RegValue::Binary({})},
           {"Data", RegValue::Binary(Count(50))},
           {"say \"hi\"", RegValue::Binary(Count(2))},
       }},
  };
  // Quotes and backslashes are escaped in names and strings, and CR LF inside string data becomes
  // the \r\n escapes. The empty name is written as @, a dword as eight lower-case hex digits, and
  // an empty binary value as a bare hex:. The 50 Data bytes split 22 + 25 + 3: after the
  // 11-character prefix, 22 items of three characters reach 77, and each continuation holds 2 +
  // 25*3 = 77.
  const std::string expected =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\Kolvo]\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\Kolvo\\4]\r\n"
      "\"FRIENDLYNAME\"=\"Dial \\\"up\\\" auf C:\\\\x an COM5\"\r\n"
      "@=\"line\\r\\nbreak\"\r\n"
      "\"LocalService\"=dword:0000000a\r\n"
      "\"Empty\"=hex:\r\n"
      "\"Data\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
      "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\\\r\n"
      "  2f,30,31\r\n"
      "\"say \\\"hi\\\"\"=hex:00,01\r\n"
      "\r\n";
  EXPECT_EQ(FormatRegFile(kLm, keys), expected);

  // An empty path formats as the bare root name.
  const std::vector<RegKeyContents> root = {{"", {}}};
  EXPECT_EQ(FormatRegFile(kCu, root),
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER]\r\n\r\n");
  // A line break cannot appear inside a bracket line, so the whole call fails instead of returning
  // partial text.
  const std::vector<RegKeyContents> broken = {{"a\nb", {}}};
  EXPECT_EQ(FormatRegFile(kCu, broken), std::nullopt);
}

TEST(RegFileTest, WhatIsFormattedParsesBackToTheSameKeysAndValues) {
  const std::vector<RegKeyContents> keys = {
      {"Software\\Teglar\\Vornik",
       {{"Version", RegValue::Text("1.16.13 Build 0")},
        {"", RegValue::Text("\"quoted\" \\ back\nslash")},
        {"f\xC3\xBCr", RegValue::Dword(0xFFFFFFFFu)}}},
      {"Software\\Teglar\\Vornik\\MainWin",
       {{"Blob", RegValue::Binary(Count(300))}, {"One", RegValue::Binary(Count(1))}}},
  };
  RegFileError error;
  // Dereferencing assumes these keys format. They cover escapes, a newline in data, a non-ASCII
  // name, the largest dword, and binary values long enough to wrap several times.
  const auto edits = ParseRegFile(*FormatRegFile(kCu, keys), &error);
  ASSERT_TRUE(edits.has_value()) << error.line << ": " << error.message;
  std::vector<RegEdit> expected;
  for (const RegKeyContents& key : keys) {
    // A key line yields kCreateKey with an empty name and no value, then each of its value lines
    // yields a kSetValue under the same path.
    expected.push_back({Op::kCreateKey, kCu, key.path, "", {}});
    for (const RegEntry& entry : key.values) {
      expected.push_back({Op::kSetValue, kCu, key.path, entry.name, entry.value});
    }
  }
  EXPECT_EQ(*edits, expected);
}

TEST(RegFileTest, ParsesEveryFormOfLine) {
  // The parser accepts several variants: trailing spaces after the header, ; comments, blank
  // lines, LF or CRLF endings, and spaces around a key line. It also takes the short name HKLM,
  // spaces around =, DWORD in upper case with unpadded hex, and spaces or a trailing comma around
  // hex items. [-...] deletes a whole tree, "name"=- deletes one value, and a quoted name may
  // itself be =.
  const std::string text =
      "Windows Registry Editor Version 5.00  \n"
      "; a comment\n"
      "\n"
      "[-HKEY_LOCAL_MACHINE\\SYSTEM\\Old]\n"
      "  [HKLM\\SYSTEM\\New]  \r\n"
      "@ = \"default\"\n"
      "\"Gone\"=-\n"
      "\"N\"=DWORD:A\n"
      "\"List\"=hex: 01, 02,\\\n"
      "    03 ,\\\n"
      "  ff,\n"
      "\"=\"=\"\"\n";
  RegFileError error;
  const auto edits = ParseRegFile(text, &error);
  ASSERT_TRUE(edits.has_value()) << error.line << ": " << error.message;
  const std::vector<std::uint8_t> list = {0x01, 0x02, 0x03, 0xFF};
  const std::vector<RegEdit> expected = {
      {Op::kDeleteTree, kLm, "SYSTEM\\Old", "", {}},
      {Op::kCreateKey, kLm, "SYSTEM\\New", "", {}},
      {Op::kSetValue, kLm, "SYSTEM\\New", "", RegValue::Text("default")},
      {Op::kDeleteValue, kLm, "SYSTEM\\New", "Gone", {}},
      {Op::kSetValue, kLm, "SYSTEM\\New", "N", RegValue::Dword(10)},
      {Op::kSetValue, kLm, "SYSTEM\\New", "List", RegValue::Binary(list)},
      {Op::kSetValue, kLm, "SYSTEM\\New", "=", RegValue::Text("")},
  };
  EXPECT_EQ(*edits, expected);
}

TEST(RegFileTest, ReportsTheLineOfEachFault) {
  using namespace std::string_literals;
  const std::string header = "Windows Registry Editor Version 5.00\r\n";
  struct Case {
    std::string text;
    int line;
    std::string reason;  // a part of the message
  };
  const Case cases[] = {
      {"", 1, "not a registry file"},
      {"REGEDIT4\r\n[HKLM\\A]\r\n", 1, "not a registry file"},
      {header + "[HKLM\\A]\r\n\"a\"=\"\0\"\r\n"s, 1, "NUL"},
      {header + "\r\n[HKLM\\A\r\n", 3, "must end with ]"},
      {header + "\"a\"=\"b\"\r\n", 2, "without a key line"},
      {header + "[HKLM\\A]\r\n[-HKLM\\A]\r\n\"a\"=\"b\"\r\n", 4, "without a key line"},
      {header + "[HKCR\\A]\r\n", 2, "invalid key name"},
      {header + "[HKLM\\A\\\\B]\r\n", 2, "invalid key name"},
      {header + "[-HKEY_CURRENT_USER]\r\n", 2, "root key"},
      {header + "[HKLM\\A]\r\nnonsense\r\n", 3, "unexpected text"},
      {header + "[HKLM\\A]\r\n\"a\r\n", 3, "malformed value name"},
      {header + "[HKLM\\A]\r\n\"a\" \"b\"\r\n", 3, "\"=\" expected"},
      {header + "[HKLM\\A]\r\n\"a\"=\"b\r\n", 3, "malformed text"},
      {header + "[HKLM\\A]\r\n\"a\"=\"C:\\x\"\r\n", 3, "malformed text"},
      {header + "[HKLM\\A]\r\n\"a\"=\"b\" c\r\n", 3, "malformed text"},
      {header + "[HKLM\\A]\r\n\"a\"=dword:123456789\r\n", 3, "malformed dword"},
      {header + "[HKLM\\A]\r\n\"a\"=dword:\r\n", 3, "malformed dword"},
      {header + "[HKLM\\A]\r\n\"a\"=hex:01,zz\r\n", 3, "malformed hex"},
      {header + "[HKLM\\A]\r\n\"a\"=hex:100\r\n", 3, "malformed hex"},
      {header + "[HKLM\\A]\r\n\"a\"=hex:01,,02\r\n", 3, "malformed hex"},
      {header + "[HKLM\\A]\r\n\r\n\"a\"=hex:01,\\\r\n  02,\\", 4, "ends inside"},
      {header + "[HKLM\\A]\r\n\"a\"=hex(2):00,00\r\n", 3, "unsupported value kind"},
      {header + "[HKLM\\A]\r\n\"a\"=7\r\n", 3, "malformed value data"},
  };
  for (const Case& c : cases) {
    RegFileError error;
    EXPECT_FALSE(ParseRegFile(c.text, &error).has_value()) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.reason), std::string::npos) << error.message;
  }
}

}  // namespace
}  // namespace vornik
