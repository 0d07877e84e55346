#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vornik::driver {

// The value of one hex digit of either case; -1 for any other character.
int HexDigit(char c);
// "0x1A2B" (either case, at most 8 digits) → 0x1A2B; empty for anything else.
std::optional<std::uint64_t> ParseHexNumber(std::string_view text);

}  // namespace vornik::driver
