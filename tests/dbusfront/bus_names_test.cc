/*
 * Tests the helpers that turn Bluetooth values into bus path segments and text: the device address
 * segment, the UUID text, the class-of-device value, and which port names may form a path segment.
 */
#include "dbusfront/bus_names.h"

#include <gtest/gtest.h>

#include <string>

namespace vornik {
namespace {

TEST(BusNamesTest, DeviceSegmentWritesTheAddressMostSignificantFirst) {
  // The address is stored least significant byte first; the segment reverses it into upper-case
  // hex joined by underscores.
  EXPECT_EQ(DeviceSegment({0xA1, 0xC4, 0x51, 0xEE, 0x02, 0x00}), "dev_00_02_EE_51_C4_A1");
}

TEST(BusNamesTest, UuidFullTextIsTheCanonicalUpperCaseForm) {
  const Uuid serial_port = UuidFrom16(0x1101);
  EXPECT_EQ(UuidFullText(serial_port), "00001101-0000-1000-8000-00805F9B34FB");
  EXPECT_EQ(UuidFullText(OwnPrinterServiceUUID).substr(0, 9), "71B4E2C6-");
}

// The three bytes are read low first: 0x0C + 0x02·256 + 0x52·65536.
TEST(BusNamesTest, ClassOfDeviceValueTakesTheBytesLeastSignificantFirst) {
  EXPECT_EQ(ClassOfDeviceValue({0x0C, 0x02, 0x52}), 0x52020Cu);
}

struct PortCase {
  const char* port;
  bool segment;
};

class PortSegmentTest : public ::testing::TestWithParam<PortCase> {};

// Only upper-case COM or LPT followed by one to three digits with no leading zero passes; a
// trailing blank, path characters and other prefixes are refused.
TEST_P(PortSegmentTest, OnlyComAndLptWithAShortNumberMakeAPathSegment) {
  EXPECT_EQ(IsPortSegment(GetParam().port), GetParam().segment);
}

INSTANTIATE_TEST_SUITE_P(Ports, PortSegmentTest,
                         ::testing::Values(PortCase{"COM5", true}, PortCase{"LPT1", true},
                                           PortCase{"COM128", true}, PortCase{"COM", false},
                                           PortCase{"COM05", false}, PortCase{"com5", false},
                                           PortCase{"COM1234", false}, PortCase{"COM5/..", false},
                                           PortCase{"COM5 ", false}, PortCase{"AUX1", false}));

}  // namespace
}  // namespace vornik
