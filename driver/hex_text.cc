/*
 * Parses hexadecimal digits and short "0x" numbers.
 */
#include "driver/hex_text.h"

namespace vornik::driver {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::uint64_t> ParseHexNumber(std::string_view text) {
  // Sizes 3 to 10 allow "0x" or "0X" plus 1 to 8 digits, so the value fits 32 bits: "0x1A2B" gives
  // 6699.
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : text.substr(2)) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace vornik::driver
