#pragma once

#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

namespace vornik::testing {

// "00 0E 00 00" → {0x00, 0x0E, 0x00, 0x00}: byte examples written as they are documented.
inline std::vector<std::uint8_t> Hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::istringstream in{std::string(text)};
  unsigned value = 0;
  while (in >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

}  // namespace vornik::testing
