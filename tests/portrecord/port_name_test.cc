/*
 * Checks ParsePortName against the COM and LPT names it accepts, a long list of spellings it
 * refuses, and the one name it reports as the channel. An accepted name keeps its kind and number
 * and gives back its exact text from Text().
 */
#include "portrecord/port_name.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

TEST(PortNameTest, AcceptsComAndLptWithANumberFromOneTo128) {
  // Index puts COM n at n-1 and LPT n at 127+n, so COM128 is 127, LPT1 follows it at 128, and
  // LPT128 ends at 255.
  const struct {
    const char* text;
    PortKind kind;
    std::uint32_t number;
    std::uint32_t index;
  } cases[] = {
      {"COM1", PortKind::kCom, 1, 0},     {"COM5", PortKind::kCom, 5, 4},
      {"COM99", PortKind::kCom, 99, 98},  {"COM128", PortKind::kCom, 128, 127},
      {"LPT1", PortKind::kLpt, 1, 128},   {"LPT2", PortKind::kLpt, 2, 129},
      {"LPT128", PortKind::kLpt, 128, 255},
  };
  for (const auto& c : cases) {
    const std::optional<PortName> port = ParsePortName(c.text);
    ASSERT_TRUE(port.has_value()) << c.text;
    EXPECT_EQ(port->kind(), c.kind);
    EXPECT_EQ(port->number(), c.number);
    EXPECT_EQ(port->Index(), c.index);
    EXPECT_EQ(port->Text(), c.text);
  }
}

TEST(PortNameTest, RefusesEverythingElse) {
  // The refused names cover leading zeros, numbers past 128, lower or mixed case, spaces, signs,
  // trailing text or colons, bare names like PRN and AUX, path fragments, a doubled letter and a
  // byte outside ASCII.
  for (const char* text :
       {"", "COM", "LPT", "COM0", "COM05", "COM129", "COM1000", "com5", "Com5", "lpt1", " COM5",
        "COM5 ", "COM+5", "COM-1", "COM5x", "COM5:", "PRN", "AUX", "COM1/..", "LPT1\\x",
        "../COM5", "COMM5", "COM\xB9"}) {
    EXPECT_FALSE(ParsePortName(text).has_value()) << text;
  }
}

TEST(PortNameTest, OnlyCom99IsTheChannel) {
  // The optionals are dereferenced unchecked, so each of these names must parse; LPT99 differs
  // only in kind and COM9 only in number.
  EXPECT_TRUE(ParsePortName(kChannelPortName)->IsChannel());
  EXPECT_FALSE(ParsePortName("LPT99")->IsChannel());
  EXPECT_FALSE(ParsePortName("COM9")->IsChannel());
}

}  // namespace
}  // namespace vornik
