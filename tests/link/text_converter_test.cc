/*
 * Table-driven checks of both TextConverter directions, Str_to_UTF8 and UTF8_to_Str. Each case
 * gives the Windows 95 flag, the input, the byte limit and the expected output. Each case gets a
 * fresh FakeUiServices, so its recorded boxes belong to that case alone. Only the Str_to_UTF8
 * umlaut PIN that outgrows its limit expects the conversion error box, and no UTF8_to_Str case
 * expects any box.
 */
#include "link/text_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

struct ConvertCase {
  const char* name;
  bool is_win95;
  std::string input;
  std::size_t limit;
  std::string expected;
  bool box;  // the conversion error box appears
};

// Boxes are compared by value, so the text has to go through Ansi exactly as the converter's own
// box text does.
const MessageBoxSpec kConversionErrorBox = {
    .text = Ansi("Der an einen Systemaufruf übergebene Datenbereich ist zu klein."),
    .caption = "WideCharToMultiByte",
    .icon = MsgIcon::kInformation};

TEST(StrToUtf8Test, ConvertsOrCopiesAsDocumented) {
  const std::string pin16(16, '7');
  const std::string umlaut_pin = Ansi("ä") + std::string(15, '1');  // 17 bytes as UTF-8
  // Worked limits: 16 PIN digits plus a terminator fit a limit of 17; Windows 95 cuts 20 'a' to
  // 16, which is limit - 1; and 600 'x' with a limit of 1000 gives 510, so the limit is treated as
  // at most 511.
  const std::vector<ConvertCase> cases = {
      {"Müller", false, "\x4D\xFC\x6C\x6C\x65\x72", 240, "\x4D\xC3\xBC\x6C\x6C\x65\x72", false},
      {"Müller on Windows 95", true, "\x4D\xFC\x6C\x6C\x65\x72", 240, "M?ller", false},
      {"16-character PIN", false, pin16, 17, pin16, false},
      {"PIN with an umlaut does not fit", false, umlaut_pin, 17, "?" + std::string(15, '1'), true},
      {"Windows 95 cuts at the limit", true, std::string(20, 'a'), 17, std::string(16, 'a'), false},
      {"euro sign", false, "\x80", 10, "\xE2\x82\xAC", false},
      {"stops at NUL", false, std::string("ab\0cd", 5), 10, "ab", false},
      {"limit is at most 511", false, std::string(600, 'x'), 1000, std::string(510, 'x'), false},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUiServices ui;
    const TextConverter converter(c.is_win95, ui);
    EXPECT_EQ(converter.Str_to_UTF8(c.input, c.limit), c.expected);
    EXPECT_EQ(ui.boxes, c.box ? std::vector<MessageBoxSpec>{kConversionErrorBox}
                              : std::vector<MessageBoxSpec>{});
  }
}

TEST(Utf8ToStrTest, ConvertsOrCopiesAsDocumented) {
  // For "too long", the input "ä" + "bcdef" is 7 bytes against a limit of 4. Each of the two UTF-8
  // bytes of ä becomes '?', then 'b' follows, giving 3 bytes, which is limit - 1.
  const std::vector<ConvertCase> cases = {
      {"ä", false, "\xC3\xA4", 256, "\xE4", false},
      {"ä on Windows 95", true, "\xC3\xA4", 256, "?", false},
      {"Windows 95 keeps ASCII", true, "Ph\xC3\xB6ne", 256, "Ph?ne", false},
      {"Windows 95 stops after limit - 1 input bytes", true, "abcdef", 4, "abc", false},
      {"no ANSI form becomes the default character", false,
       "a\xE2\x88\x9E"
       "b",
       256, "a?b", false},
      {"PIN that fits", false, "1234", 17, "1234", false},
      {"too long: masked copy of the input", false,
       "\xC3\xA4"
       "bcdef",
       4, "??b", false},
      {"stops at NUL", false, std::string("ab\0cd", 5), 256, "ab", false},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUiServices ui;
    const TextConverter converter(c.is_win95, ui);
    EXPECT_EQ(converter.UTF8_to_Str(c.input, c.limit), c.expected);
    EXPECT_TRUE(ui.boxes.empty());
  }
}

}  // namespace
}  // namespace vornik
