/*
 * Splits a three-byte Class of Device into its service-class, major and minor fields and turns
 * them into English display texts. SplitClassOfDevice assembles the bytes into one 24-bit value
 * and masks out the fields. The name functions map field values through switches or small tables:
 * flag tables are joined by JoinSetBits, and numbered lists are indexed by NameByMinor.
 * ClassOfDeviceText prints the raw bytes as hex.
 */
#include "discovery/class_of_device.h"

#include <cstdio>
#include <span>
#include <string_view>

namespace vornik {
namespace {

struct BitName {
  std::uint32_t bit;
  std::string_view name;
};

// The bits are relative to the 11-bit service-class field after the shift, so 0x001 here is bit 13
// of the full value.
constexpr BitName kServiceClassNames[] = {
    {0x001, "Limited Discovery Mode"},
    {0x008, "Positioning"},
    {0x010, "Networking"},
    {0x020, "Rendering"},
    {0x040, "Capturing"},
    {0x080, "Object Transfer"},
    {0x100, "Audio"},
    {0x200, "Telephony"},
    {0x400, "Information"},
};

// The imaging minor class is read as flags, so several names can be joined: minor 0x0C gives
// "Display, Camera".
constexpr BitName kImagingMinorNames[] = {
    {0x04, "Display"}, {0x08, "Camera"}, {0x10, "Scanner"}, {0x20, "Printer"}};

std::string JoinSetBits(std::uint32_t bits, std::span<const BitName> names) {
  std::string text;
  for (const BitName& entry : names) {
    // Set bits without a table entry are skipped, and text keeps table order rather than bit
    // order.
    if ((bits & entry.bit) == 0) continue;
    if (!text.empty()) text += ", ";
    text += entry.name;
  }
  return text;
}

// Names by minor class, from 1 on.
std::string NameByMinor(std::uint32_t minor, std::span<const std::string_view> names) {
  // Minor 0 or a number past the list gives "unknown"; for example, minor 3 in the computer list
  // gives "Laptop".
  if (minor >= 1 && minor <= names.size()) return std::string(names[minor - 1]);
  return "unknown";
}

}  // namespace

ClassOfDeviceParts SplitClassOfDevice(const ClassOfDeviceBytes& class_of_device) {
  // Example: bytes {0x0C, 0x01, 0x12} give 0x12010C, whose service classes are 0x90 (Networking,
  // Object Transfer), major 1 (Computer) and minor 3 (Laptop).
  const std::uint32_t value = (std::uint32_t{class_of_device[2]} << 16) |
                              (std::uint32_t{class_of_device[1]} << 8) | class_of_device[0];
  return {value >> 13, (value >> 8) & 0x1F, (value >> 2) & 0x3F};
}

std::string MajorClassName(std::uint32_t major) {
  switch (major) {
    case 0: return "Miscelanious";
    case kMajorComputer: return "Computer";
    case kMajorPhone: return "Phone";
    case kMajorLan: return "LAN";
    case kMajorAudio: return "Audio";
    case kMajorPeripheral: return "Peripheral";
    case kMajorImaging: return "Imaging";
    case 31: return "Unclassified";
    default: return "???";
  }
}

std::string ServiceClassText(std::uint32_t service_classes) {
  return JoinSetBits(service_classes, kServiceClassNames);
}

std::string MinorClassText(std::uint32_t major, std::uint32_t minor) {
  static constexpr std::string_view kComputer[] = {"Desktop", "Server", "Laptop", "Handheld PDA",
                                                   "Palmsized PDA"};
  static constexpr std::string_view kPhone[] = {"Cellular",    "Cordless",           "Smartphone",
                                                "Wired Modem", "Common ISDN Access", "Card Reader"};
  // Minor 0 is reported as unclassified for every major, before the major is looked at.
  if (minor == 0) return "Unclassified";
  switch (major) {
    case kMajorComputer: return NameByMinor(minor, kComputer);
    case kMajorPhone: return NameByMinor(minor, kPhone);
    case kMajorImaging: return JoinSetBits(minor, kImagingMinorNames);
    default: return "unknown";
  }
}

std::string ClassOfDeviceText(const ClassOfDeviceBytes& class_of_device) {
  // "XX-XX-XX" needs 8 characters plus the terminator; each byte is promoted to int and printed as
  // exactly two upper-case hex digits.
  char text[9];
  std::snprintf(text, sizeof text, "%.2X-%.2X-%.2X", class_of_device[2], class_of_device[1],
                class_of_device[0]);
  return text;
}

}  // namespace vornik
