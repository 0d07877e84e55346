#pragma once

#include <array>
#include <cstdint>

namespace vornik {

// A 128-bit service UUID, most significant byte first, as SDP carries it.
using Uuid = std::array<std::uint8_t, 16>;

// 00000000-0000-1000-8000-00805F9B34FB: 16- and 32-bit UUIDs are aliases on it.
inline constexpr Uuid kBluetoothBaseUuid = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

// 71B4E2C6-3A5D-11D4-9F27-0040F4A1C2B7: our own printer-port service, handled like HCRP.
inline constexpr Uuid OwnPrinterServiceUUID = {0x71, 0xB4, 0xE2, 0xC6, 0x3A, 0x5D, 0x11, 0xD4,
                                               0x9F, 0x27, 0x00, 0x40, 0xF4, 0xA1, 0xC2, 0xB7};

// 71B4E2C7-3A5D-11D4-9F27-0040F4A1C2B7: our own service whose PSM identifies a printer device.
inline constexpr Uuid OwnIdServiceUUID = {0x71, 0xB4, 0xE2, 0xC7, 0x3A, 0x5D, 0x11, 0xD4,
                                          0x9F, 0x27, 0x00, 0x40, 0xF4, 0xA1, 0xC2, 0xB7};

// The base UUID with bytes 2 and 3 set to `value`, high byte first.
Uuid UuidFrom16(std::uint16_t value);
bool IsUuid16(const Uuid& uuid, std::uint16_t value);
// The 16-bit alias that `uuid` stands for; 0 when it is no 16-bit alias (a 32-bit alias with
// non-zero upper bytes, a vendor UUID).
std::uint16_t Uuid16Of(const Uuid& uuid);

// Hardcopy Cable Replacement: 0x1125, 0x1126 or 0x1127.
bool IsHcrpService(const Uuid& uuid);
// HCRP, or our own printer-port service.
bool IsPrinterService(const Uuid& uuid);

}  // namespace vornik
