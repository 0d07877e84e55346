#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "link/bd_addr.h"

namespace vornik {

// All six bytes 0x00 or all six 0xFF: no particular device (six 0xFF also mark an own service).
bool IsUnspecifiedAddress(const BD_ADDR& address);

// "AB-CD-EF-12-34-56": the bytes most significant first (the reverse of HCI order), two
// upper-case hexadecimal digits each; always 17 characters.
std::string AddressText(const BD_ADDR& address);

// The address that an address text names (hexadecimal digits of either case); empty for any
// other text.
std::optional<BD_ADDR> ParseAddressText(std::string_view text);

}  // namespace vornik
