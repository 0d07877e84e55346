/*
 * Turns the daemon's text forms of a device address into driver::BD_ADDR. ParseBluezAddress reads
 * colon-separated hex pairs. DeviceAddressOfPath takes what follows the last '/' of an object path
 * and requires it to start with "dev_". It then turns that part's underscores into colons and
 * hands the result to the parser.
 */
#include "bluez/adapter_client.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace vornik::bluez {

std::optional<driver::BD_ADDR> ParseBluezAddress(std::string_view text) {
  constexpr std::size_t kLength = 17;  // six pairs of hex digits and five colons
  if (text.size() != kLength) return std::nullopt;
  driver::BD_ADDR address{};
  for (std::size_t i = 0; i < address.size(); ++i) {
    const std::size_t at = i * 3;
    // Byte i starts at i * 3, so the character just before it must be a colon: "00:0A" passes,
    // "00-0A" fails.
    if (i > 0 && text[at - 1] != ':') return std::nullopt;
    std::uint8_t byte = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + 2, byte, 16);
    if (error != std::errc{} || end != first + 2) return std::nullopt;
    // For "00:0A:3A:12:34:56", 0x56 lands in address[0] and 0x00 in address[5].
    address[address.size() - 1 - i] = byte;  // the text starts with the most significant byte
  }
  return address;
}

std::optional<driver::BD_ADDR> DeviceAddressOfPath(std::string_view path) {
  constexpr std::string_view kPrefix = "dev_";
  const std::size_t name = path.rfind('/');
  if (name == std::string_view::npos || path.substr(name + 1, kPrefix.size()) != kPrefix) {
    return std::nullopt;
  }
  std::string text(path.substr(name + 1 + kPrefix.size()));
  std::replace(text.begin(), text.end(), '_', ':');
  return ParseBluezAddress(text);
}

}  // namespace vornik::bluez
