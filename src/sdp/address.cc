/*
 * Converts device addresses to and from the dashed hexadecimal text, and tells the two placeholder
 * addresses apart. AddressText and ParseAddressText undo each other for every address; the text
 * reverses the stored byte order.
 */
#include "sdp/address.h"

#include <algorithm>

namespace vornik {

bool IsUnspecifiedAddress(const BD_ADDR& address) {
  auto all = [&](std::uint8_t byte) {
    return std::all_of(address.begin(), address.end(), [byte](std::uint8_t b) { return b == byte; });
  };
  return all(0x00) || all(0xFF);
}

std::string AddressText(const BD_ADDR& address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(17);
  // Walking backwards puts the last stored byte first: stored bytes 56 34 12 EF CD AB become
  // "AB-CD-EF-12-34-56".
  for (auto it = address.rbegin(); it != address.rend(); ++it) {
    if (!text.empty()) text += '-';
    text += kHex[*it >> 4];
    text += kHex[*it & 0x0F];
  }
  return text;
}

std::optional<BD_ADDR> ParseAddressText(std::string_view text) {
  if (text.size() != 17) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  BD_ADDR address{};
  for (std::size_t i = 0; i < address.size(); ++i) {
    // Pair i starts at 3*i and fills byte 5-i; only the first five pairs need a dash behind them.
    const std::size_t at = 3 * i;
    const int high = digit(text[at]);
    const int low = digit(text[at + 1]);
    if (high < 0 || low < 0 || (i < 5 && text[at + 2] != '-')) return std::nullopt;
    address[address.size() - 1 - i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return address;
}

}  // namespace vornik
