/*
 * Turns device and service data into the forms the bus uses: path segments, UUID text, the 24-bit
 * class value and the check for port names.
 */
#include "dbusfront/bus_names.h"

#include <algorithm>
#include <cstdio>

#include "sdp/address.h"

namespace vornik {

std::string DeviceSegment(const BD_ADDR& address) {
  std::string text = AddressText(address);
  // e.g. "00-02-EE-51-C4-A1" becomes "00_02_EE_51_C4_A1", since a bus path element allows no
  // hyphen.
  std::ranges::replace(text, '-', '_');
  return "dev_" + text;
}

std::string UuidFullText(const Uuid& uuid) {
  std::string text;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping of a 16-byte UUID.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    char digits[3];
    // Room for two hex digits plus the terminator.
    std::snprintf(digits, sizeof digits, "%02X", uuid[i]);
    text += digits;
  }
  return text;
}

std::uint32_t ClassOfDeviceValue(const std::array<std::uint8_t, 3>& bytes) {
  // e.g. the bytes {0x0C, 0x02, 0x5A} give 0x5A020C.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16;
}

bool IsPortSegment(std::string_view port) {
  if (!port.starts_with("COM") && !port.starts_with("LPT")) return false;
  const std::string_view number = port.substr(3);
  // "COM5" and "LPT123" pass; "COM", "COM05", "COM1234" and "COMx" fail.
  return !number.empty() && number.size() <= 3 && number.front() != '0' &&
         std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace vornik
