#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornik::driver {

// A device address in HCI byte order (least significant byte first).
using BD_ADDR = std::array<std::uint8_t, 6>;
// A 128-bit UUID, most significant byte first.
using Uuid = std::array<std::uint8_t, 16>;

// "00-0A-3A-12-34-56": most significant byte first, upper-case hex, "-" between the bytes.
std::string AddressText(const BD_ADDR& address);
// The same form, hex digits in either case; empty for anything else.
std::optional<BD_ADDR> ParseAddressText(std::string_view text);
// All bytes 00 or all FF: no device has it.
bool IsUnspecifiedAddress(const BD_ADDR& address);

// 00000000-0000-1000-8000-00805F9B34FB: 16-bit and 32-bit UUIDs are aliases on it.
inline constexpr Uuid kBluetoothBaseUuid = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
// The program's own 128-bit service class for printer ports.
inline constexpr Uuid kOwnPrinterServiceUuid = {0x71, 0xB4, 0xE2, 0xC6, 0x3A, 0x5D, 0x11, 0xD4,
                                                0x9F, 0x27, 0x00, 0x40, 0xF4, 0xA1, 0xC2, 0xB7};

Uuid UuidFrom16(std::uint16_t value);
bool IsUuid16(const Uuid& uuid, std::uint16_t value);
// The Hardcopy Cable Replacement services: 0x1125, 0x1126, 0x1127.
bool IsHcrpService(const Uuid& uuid);
// A service on a printer port: the HCRP services or the program's own printer service.
bool IsPrinterService(const Uuid& uuid);

}  // namespace vornik::driver
