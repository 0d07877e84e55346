/*
 * Tests conversion between 16-bit Bluetooth aliases and full 128-bit UUIDs, and the
 * printer-service checks built on it. OnBase writes four leading bytes into kBluetoothBaseUuid so
 * cases can build 32-bit aliases. The tables check Uuid16Of, IsHcrpService and IsPrinterService
 * against those UUIDs.
 */
#include "sdp/uuid.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

Uuid OnBase(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  Uuid uuid = kBluetoothBaseUuid;
  uuid[0] = b0;
  uuid[1] = b1;
  uuid[2] = b2;
  uuid[3] = b3;
  return uuid;
}

TEST(UuidTest, From16PutsTheValueHighByteFirstIntoTheBaseUuid) {
  const Uuid expected = {0x00, 0x00, 0x11, 0x01, 0x00, 0x00, 0x10, 0x00,
                         0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
  EXPECT_EQ(UuidFrom16(0x1101), expected);
  EXPECT_TRUE(IsUuid16(expected, 0x1101));
  EXPECT_FALSE(IsUuid16(expected, 0x0111));
}

TEST(UuidTest, Uuid16OfRecognisesOnlySixteenBitAliases) {
  Uuid other_tail = UuidFrom16(0x1101);
  other_tail[15] = 0xFA;
  const struct {
    Uuid uuid;
    std::uint16_t expected;
  } cases[] = {
      {UuidFrom16(0x1101), 0x1101},
      {UuidFrom16(0xFFFF), 0xFFFF},
      {OnBase(0x00, 0x01, 0x11, 0x01), 0},  // a 32-bit alias
      {OnBase(0x01, 0x00, 0x11, 0x01), 0},
      {other_tail, 0},
      {OwnPrinterServiceUUID, 0},
  };
  // Uuid16Of yields 0 for anything that is not a 16-bit alias: a nonzero byte 0 or 1, a changed
  // tail byte, or a UUID off the base.
  for (const auto& c : cases) EXPECT_EQ(Uuid16Of(c.uuid), c.expected);
}

TEST(UuidTest, PrinterServicesAreTheThreeHcrpAliasesAndOurOwnPrinterService) {
  const struct {
    Uuid uuid;
    bool hcrp;
    bool printer;
  } cases[] = {
      {UuidFrom16(0x1124), false, false}, {UuidFrom16(0x1125), true, true},
      {UuidFrom16(0x1126), true, true},   {UuidFrom16(0x1127), true, true},
      {UuidFrom16(0x1128), false, false}, {OnBase(0x00, 0x01, 0x11, 0x26), false, false},
      {OwnPrinterServiceUUID, false, true}, {OwnIdServiceUUID, false, false},
  };
  // Only 0x1125 to 0x1127 count as HCRP. The own printer UUID is a printer service but not HCRP,
  // and 0x1126 written as a 32-bit alias is neither.
  for (const auto& c : cases) {
    EXPECT_EQ(IsHcrpService(c.uuid), c.hcrp);
    EXPECT_EQ(IsPrinterService(c.uuid), c.printer);
  }
}

TEST(UuidTest, OwnServiceUuidsDifferInTheirFourthByte) {
  const Uuid printer = {0x71, 0xB4, 0xE2, 0xC6, 0x3A, 0x5D, 0x11, 0xD4,
                        0x9F, 0x27, 0x00, 0x40, 0xF4, 0xA1, 0xC2, 0xB7};
  Uuid id = printer;
  // Only byte 3 differs: 0xC6 in the printer UUID, 0xC7 in the id UUID.
  id[3] = 0xC7;
  EXPECT_EQ(OwnPrinterServiceUUID, printer);
  EXPECT_EQ(OwnIdServiceUUID, id);
}

}  // namespace
}  // namespace vornik
