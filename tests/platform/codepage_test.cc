/*
 * Checks conversion between Windows-1252, UTF-8 and UTF-16 in both directions: every ANSI byte
 * survives a round trip, the characters that differ from Latin-1 map as expected, malformed or
 * unmappable input is refused with an empty optional, and Ansi puts a '?' where a strict
 * conversion would refuse.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

TEST(CodepageTest, EveryAnsiByteRoundTripsThroughUtf8) {
  std::string all;
  // Every byte value from 1 to 255, so the round trip covers the whole code page in one string.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const auto back = Utf8ToCp1252(Cp1252ToUtf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(CodepageTest, ConvertsTheCharactersThatDifferFromLatin1) {
  struct Case {
    std::string ansi;
    std::string utf8;
  };
  // Each case is checked both ways; the 0x81 entry expects the undefined byte to pass through as
  // U+0081, whose UTF-8 form is C2 81.
  const Case cases[] = {
      {"\xE4\xF6\xFC\xDF", "äöüß"},
      {"\x80", "€"},
      {"\x9F", "Ÿ"},
      {"\x81", "\xC2\x81"},
      {"Ger\xE4t 1", "Gerät 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(c.ansi), c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.ansi);
  }
}

TEST(CodepageTest, RefusesMalformedUtf8AndCharactersOutsideTheCodePage) {
  const std::string bad[] = {
      "\xC3",              // truncated
      "\xC0\xAF",          // overlong
      "\xED\xA0\x80",      // surrogate
      "\x80",              // stray continuation byte
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "Ω",                 // Greek, not in Windows-1252
      "日本",
  };
  // Streaming the input names the failing case in the message.
  for (const auto& s : bad) EXPECT_FALSE(Utf8ToCp1252(s).has_value()) << s;
}

TEST(CodepageTest, AnsiReplacesWhatTheCodePageCannotShow) {
  EXPECT_EQ(Ansi("für"), "f\xFCr");
  // Unlike Utf8ToCp1252, Ansi does not refuse: an unmappable character or a cut-off sequence each
  // becomes a single '?' and the rest is kept.
  EXPECT_EQ(Ansi("Ωa"), "?a");
  EXPECT_EQ(Ansi("a\xC3"), "a?");
}

}  // namespace
}  // namespace vornik

namespace vornik {
namespace {

TEST(CodepageTest, Utf16RoundTripsAndRefusesLoneSurrogates) {
  // The last character lies outside the Basic Multilingual Plane, so in UTF-16 it takes a
  // surrogate pair and the round trip exercises pair handling.
  const std::string text = "Gerät € 𝄞";
  const auto utf16 = Utf8ToUtf16(text);
  ASSERT_TRUE(utf16.has_value());
  EXPECT_EQ(*utf16, u"Gerät € 𝄞");
  EXPECT_EQ(Utf16ToUtf8(*utf16), text);
  // A high and then a low surrogate standing alone is refused, and so is a truncated UTF-8
  // sequence going the other way.
  EXPECT_FALSE(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))).has_value());
  EXPECT_FALSE(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))).has_value());
  EXPECT_FALSE(Utf8ToUtf16("\xC3").has_value());
}

}  // namespace
}  // namespace vornik
