/*
 * Converts Bluetooth addresses and 16-bit UUIDs between their text and byte forms, and classifies
 * printer service UUIDs.
 */
#include "driver/radio_forms.h"

#include <algorithm>
#include <cstdio>

#include "driver/hex_text.h"

namespace vornik::driver {

std::string AddressText(const BD_ADDR& address) {
  char text[18];
  // Prints the most significant byte first, the reverse of HCI order; 17 characters plus the
  // terminator fill `text`.
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", address[5], address[4],
                address[3], address[2], address[1], address[0]);
  return text;
}

std::optional<BD_ADDR> ParseAddressText(std::string_view text) {
  if (text.size() != 17) return std::nullopt;
  BD_ADDR address{};
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t at = i * 3;
    if (i > 0 && text[at - 1] != '-') return std::nullopt;
    const int high = HexDigit(text[at]);
    const int low = HexDigit(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Digits sit at 0, 3, ... 15 with dashes between them; "00-11-22-33-44-55" puts 0x55 in
    // address[0].
    address[5 - i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return address;
}

bool IsUnspecifiedAddress(const BD_ADDR& address) {
  const auto all = [&](std::uint8_t value) {
    return std::all_of(address.begin(), address.end(),
                       [value](std::uint8_t b) { return b == value; });
  };
  return all(0x00) || all(0xFF);
}

Uuid UuidFrom16(std::uint16_t value) {
  // Bytes 2 and 3 of the base UUID take the value, high byte first: 0x1125 gives 0x11 and 0x25.
  Uuid uuid = kBluetoothBaseUuid;
  uuid[2] = static_cast<std::uint8_t>(value >> 8);
  uuid[3] = static_cast<std::uint8_t>(value);
  return uuid;
}

bool IsUuid16(const Uuid& uuid, std::uint16_t value) { return uuid == UuidFrom16(value); }

bool IsHcrpService(const Uuid& uuid) {
  return IsUuid16(uuid, 0x1125) || IsUuid16(uuid, 0x1126) || IsUuid16(uuid, 0x1127);
}

bool IsPrinterService(const Uuid& uuid) {
  return uuid == kOwnPrinterServiceUuid || IsHcrpService(uuid);
}

}  // namespace vornik::driver
