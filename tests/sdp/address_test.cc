/*
 * Checks the device address helpers. The text form lists the six stored bytes last to first as
 * upper-case hex pairs joined by hyphens. Only all-zero and all-FF addresses count as unspecified.
 * Parsing accepts either letter case but rejects any other length, separator or character.
 */
#include "sdp/address.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

TEST(AddressTest, TextShowsTheBytesMostSignificantFirst) {
  EXPECT_EQ(AddressText({0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}), "AB-CD-EF-12-34-56");
  EXPECT_EQ(AddressText({0x00, 0x01, 0x02, 0x03, 0x04, 0x0A}), "0A-04-03-02-01-00");
}

TEST(AddressTest, UnspecifiedAreAllZeroAndAllFfOnly) {
  const struct {
    BD_ADDR address;
    bool unspecified;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0}, true},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},
      {{0, 0, 0, 0, 0, 1}, false},
      {{0x01, 0, 0, 0, 0, 0}, false},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, false},
      {{0xFF, 0xFF, 0xFF, 0, 0, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUnspecifiedAddress(c.address), c.unspecified);
}

// Parsing inverts AddressText: the text returns the bytes in their stored order, so the last byte,
// 0xAB, comes first in the text.
TEST(AddressTest, ParseAcceptsExactlyTheAddressTextForm) {
  const BD_ADDR address = {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB};
  EXPECT_EQ(ParseAddressText("AB-CD-EF-12-34-56"), address);
  EXPECT_EQ(ParseAddressText("ab-cd-ef-12-34-56"), address);
  for (const char* bad : {"", "AB-CD-EF-12-34-5", "AB-CD-EF-12-34-567", "AB:CD:EF:12:34:56",
                          "AB-CD-EF-12-34-5G", "AB-CD-EF-12-34\\56", "..\\..\\Software\\x"}) {
    EXPECT_FALSE(ParseAddressText(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace vornik
