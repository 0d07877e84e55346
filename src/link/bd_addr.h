#pragma once

#include <array>
#include <cstdint>

namespace vornik {

// A Bluetooth device address in HCI byte order (least significant byte first), exactly as the
// driver reported it.
using BD_ADDR = std::array<std::uint8_t, 6>;

}  // namespace vornik
