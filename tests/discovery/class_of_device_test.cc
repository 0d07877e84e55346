/*
 * Tests how a three-byte class of device splits into service bits, major class and minor class,
 * the English texts for each part, and the image indices chosen from class of device, service UUID
 * and connection state.
 */
#include "discovery/class_of_device.h"

#include <gtest/gtest.h>

#include "discovery/device_images.h"
#include "sdp/uuid.h"

namespace vornik {
namespace {

TEST(ClassOfDeviceTest, SplitsAndNamesTheDocumentedClasses) {
  // Each case holds the bytes low first, the expected parts, the three texts, and the full text,
  // which prints the bytes high first.
  const struct {
    ClassOfDeviceBytes bytes;
    ClassOfDeviceParts parts;
    std::string_view services;
    std::string_view major;
    std::string_view minor;
    std::string_view text;
  } cases[] = {
      {{0x0C, 0x01, 0x12},
       {0x090, 1, 3},
       "Networking, Object Transfer",
       "Computer",
       "Laptop",
       "12-01-0C"},
      {{0x04, 0x02, 0x5A},
       {0x2D0, 2, 1},
       "Networking, Capturing, Object Transfer, Telephony",
       "Phone",
       "Cellular",
       "5A-02-04"},
      {{0x00, 0x00, 0x00}, {0, 0, 0}, "", "Miscelanious", "Unclassified", "00-00-00"},
      // Every named service bit, and the two nameless ones.
      {{0x00, 0xE0, 0xFF},
       {0x7FF, 0, 0},
       "Limited Discovery Mode, Positioning, Networking, Rendering, Capturing, Object Transfer, "
       "Audio, Telephony, Information",
       "Miscelanious",
       "Unclassified",
       "FF-E0-00"},
      {{0x00, 0x40, 0x00}, {0x002, 0, 0}, "", "Miscelanious", "Unclassified", "00-40-00"},
      // The format bits and bit 13 upwards do not leak into minor and major.
      {{0xC7, 0x3F, 0x00},
       {0x001, 0x1F, 0x31},
       "Limited Discovery Mode",
       "Unclassified",
       "unknown",
       "00-3F-C7"},
  };
  // For 0x12010C: services = value >> 13 = 0x090, major = (value >> 8) & 0x1F = 1, minor = (value
  // >> 2) & 0x3F = 3. In the last case the low format bits and bit 13 stay out of minor and major.
  for (const auto& c : cases) {
    const ClassOfDeviceParts parts = SplitClassOfDevice(c.bytes);
    EXPECT_EQ(parts, c.parts) << c.text;
    EXPECT_EQ(ServiceClassText(parts.service_classes), c.services);
    EXPECT_EQ(MajorClassName(parts.major), c.major);
    EXPECT_EQ(MinorClassText(parts.major, parts.minor), c.minor);
    EXPECT_EQ(ClassOfDeviceText(c.bytes), c.text);
  }
}

TEST(ClassOfDeviceTest, MajorNames) {
  const std::string_view names[] = {"Miscelanious", "Computer",   "Phone",   "LAN",
                                    "Audio",        "Peripheral", "Imaging", "???"};
  for (std::uint32_t major = 0; major < 8; ++major) EXPECT_EQ(MajorClassName(major), names[major]);
  EXPECT_EQ(MajorClassName(31), "Unclassified");
  EXPECT_EQ(MajorClassName(30), "???");
}

// Computers and phones number their minors and give "unknown" past the list; imaging reads its
// minor as bits joined by commas, so 0x30 gives "Scanner, Printer" and a minor with no named bit
// gives an empty text.
TEST(ClassOfDeviceTest, MinorTexts) {
  const struct {
    std::uint32_t major;
    std::uint32_t minor;
    std::string_view text;
  } cases[] = {
      {1, 1, "Desktop"},
      {1, 2, "Server"},
      {1, 3, "Laptop"},
      {1, 4, "Handheld PDA"},
      {1, 5, "Palmsized PDA"},
      {1, 6, "unknown"},
      {2, 1, "Cellular"},
      {2, 2, "Cordless"},
      {2, 3, "Smartphone"},
      {2, 4, "Wired Modem"},
      {2, 5, "Common ISDN Access"},
      {2, 6, "Card Reader"},
      {2, 7, "unknown"},
      {6, 0x30, "Scanner, Printer"},
      {6, 0x3C, "Display, Camera, Scanner, Printer"},
      {6, 0x01, ""},
      {7, 1, "unknown"},
      {7, 0, "Unclassified"},
      {6, 0, "Unclassified"},
      {4, 5, "unknown"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MinorClassText(c.major, c.minor), c.text) << c.major << "/" << c.minor;
}

// Packs the parts the reverse way of SplitClassOfDevice: minor above the two format bits, major at
// bit 8, services at bit 13, and the bytes low first.
ClassOfDeviceBytes Cod(std::uint32_t services, std::uint32_t major, std::uint32_t minor) {
  const std::uint32_t value = (services << 13) | (major << 8) | (minor << 2);
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16)};
}

// Service bit 0x010 picks image 1 for major 3 and bit 0x020 picks image 2 for majors 5 and 6, but
// computer and phone minors take precedence over those bits; anything unmatched gets image 10.
TEST(DeviceImagesTest, DeviceIconByClass) {
  const struct {
    ClassOfDeviceBytes cod;
    int image;
  } cases[] = {
      {Cod(0x010, 3, 0), 1},    {Cod(0x000, 3, 0), 10},    {Cod(0x020, 5, 0), 2},
      {Cod(0x020, 6, 0x20), 2}, {Cod(0x000, 6, 0x20), 10}, {Cod(0x000, 1, 1), 3},
      {Cod(0x000, 1, 3), 4},    {Cod(0x000, 1, 2), 5},     {Cod(0x000, 1, 4), 6},
      {Cod(0x000, 2, 4), 8},    {Cod(0x000, 2, 1), 7},     {Cod(0x000, 4, 1), 9},
      {Cod(0x000, 0, 0), 10},   {Cod(0x010, 1, 1), 3},     {Cod(0x020, 2, 4), 8},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceIcon(c.cod), c.image);
}

// The vendor UUID differs from the serial port UUID in one byte and falls to the default 10, so
// the whole UUID is compared.
TEST(DeviceImagesTest, ServiceIconByUuid) {
  Uuid vendor = UuidFrom16(0x1101);
  vendor[0] = 0x12;
  const struct {
    Uuid uuid;
    int image;
  } cases[] = {
      {OwnPrinterServiceUUID, 17},
      {UuidFrom16(0x1125), 17},
      {UuidFrom16(0x1126), 17},
      {UuidFrom16(0x1127), 17},
      {UuidFrom16(0x1101), 11},
      {UuidFrom16(0x1102), 12},
      {UuidFrom16(0x1103), 13},
      {UuidFrom16(0x1108), 14},
      {UuidFrom16(0x1111), 15},
      {UuidFrom16(0x1112), 9},
      {OwnIdServiceUUID, 18},
      {UuidFrom16(0x1105), 10},
      {vendor, 10},
  };
  for (const auto& c : cases) EXPECT_EQ(ServiceIcon(c.uuid), c.image);
}

// States 5 and 6 have no image (-1); 0x10001 gets the same image as state 1.
TEST(DeviceImagesTest, StateImageByConnectionState) {
  const int images[] = {2, 3, 1, 0, 0, -1, -1};
  for (std::uint32_t state = 0; state < 7; ++state) EXPECT_EQ(StateImage(state), images[state]);
  EXPECT_EQ(StateImage(0x10001), 3);
}

}  // namespace
}  // namespace vornik
