/*
 * Maps 16-bit aliases onto the Bluetooth base UUID and back, and classifies printer services by
 * their UUID.
 */
#include "sdp/uuid.h"

#include <algorithm>

namespace vornik {

Uuid UuidFrom16(std::uint16_t value) {
  Uuid uuid = kBluetoothBaseUuid;
  uuid[2] = static_cast<std::uint8_t>(value >> 8);
  uuid[3] = static_cast<std::uint8_t>(value & 0xFF);
  return uuid;
}

bool IsUuid16(const Uuid& uuid, std::uint16_t value) { return uuid == UuidFrom16(value); }

std::uint16_t Uuid16Of(const Uuid& uuid) {
  // Non-zero bytes 0 or 1 mean a 32-bit alias or a vendor UUID; 0x1126 sits in bytes 2 and 3 as 11
  // 26.
  if (uuid[0] != 0 || uuid[1] != 0) return 0;
  if (!std::equal(uuid.begin() + 4, uuid.end(), kBluetoothBaseUuid.begin() + 4)) return 0;
  return static_cast<std::uint16_t>((uuid[2] << 8) | uuid[3]);
}

bool IsHcrpService(const Uuid& uuid) {
  return IsUuid16(uuid, 0x1125) || IsUuid16(uuid, 0x1126) || IsUuid16(uuid, 0x1127);
}

bool IsPrinterService(const Uuid& uuid) {
  return uuid == OwnPrinterServiceUUID || IsHcrpService(uuid);
}

}  // namespace vornik
