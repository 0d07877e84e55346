/*
 * Decodes the driver's little-endian GET_VCOM_STATUS answer: an 8-byte head with the entry count
 * and the driver time, followed by 32-byte entries. It also maps an entry's port to the one-byte
 * key and the name that the connections table uses for its rows.
 */
#include "connections/vcom_status.h"

#include <algorithm>

namespace vornik {
namespace {

std::uint16_t Le16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t Le32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Byte 23 and bytes 29 to 31 are not read. The six address bytes are copied in the table's order.
VcomStatusEntry ReadEntry(const std::uint8_t* bytes) {
  VcomStatusEntry entry;
  entry.port_kind = Le16(bytes);
  entry.port_number = Le16(bytes + 2);
  entry.state = Le32(bytes + 4);
  entry.bytes_received = Le32(bytes + 8);
  entry.bytes_sent = Le32(bytes + 12);
  std::copy_n(bytes + 16, entry.address.size(), entry.address.begin());
  entry.link_info_level = bytes[22];
  entry.link_quality = Le16(bytes + 24);
  entry.signal_strength = Le16(bytes + 26);
  entry.flags = bytes[28];
  return entry;
}

}  // namespace

std::optional<VcomStatus> ParseVcomStatus(std::span<const std::uint8_t> answer) {
  if (answer.size() < kVcomStatusHeaderSize) return std::nullopt;
  VcomStatus status;
  const std::uint32_t claimed = Le32(answer.data());
  status.driver_time = Le32(answer.data() + 4);
  const std::size_t held = (answer.size() - kVcomStatusHeaderSize) / kVcomStatusEntrySize;
  // Example: an 8-byte head plus 70 bytes holds two whole entries, so a claimed count of 5 reads
  // 2.
  const std::size_t count = std::min<std::size_t>(claimed, held);
  status.entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    status.entries.push_back(
        ReadEntry(answer.data() + kVcomStatusHeaderSize + i * kVcomStatusEntrySize));
  }
  return status;
}

std::uint8_t PortKey(const VcomStatusEntry& entry) {
  auto key = static_cast<std::uint8_t>(entry.port_number & 0xFF);
  // Example: LPT port 3 gives key 0x83, which PortNameOfKey names LPT3.
  if (entry.port_kind == 1 && key < 0x80) key += 0x80;
  return key;
}

std::string PortNameOfKey(std::uint8_t key) {
  return ((key & 0x80) != 0 ? "LPT" : "COM") + std::to_string(key & 0x7F);
}

}  // namespace vornik
