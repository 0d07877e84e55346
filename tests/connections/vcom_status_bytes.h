/*
 * Builds the byte answer of the driver status request so tests can feed the parser and the table
 * without a driver. An eight-byte head (entry count, driver time) is followed by one 32-byte block
 * per entry, with every multi-byte field little-endian.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "connections/vcom_status.h"

namespace vornik::testing {

// The GET_VCOM_STATUS answer for `entries`, little-endian as the driver writes it; `claimed`
// overrides the entry count in the head.
inline std::vector<std::uint8_t> VcomStatusBytes(std::uint32_t driver_time,
                                                 const std::vector<VcomStatusEntry>& entries,
                                                 std::optional<std::uint32_t> claimed = {}) {
  std::vector<std::uint8_t> bytes;
  // Low byte first, matching the driver's little-endian layout.
  const auto put16 = [&](std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  };
  const auto put32 = [&](std::uint32_t value) {
    put16(static_cast<std::uint16_t>(value));
    put16(static_cast<std::uint16_t>(value >> 16));
  };
  // A claimed count larger than the entries lets tests build heads that promise more than the
  // bytes hold.
  put32(claimed.value_or(static_cast<std::uint32_t>(entries.size())));
  put32(driver_time);
  for (const VcomStatusEntry& entry : entries) {
    put16(entry.port_kind);
    put16(entry.port_number);
    put32(entry.state);
    put32(entry.bytes_received);
    put32(entry.bytes_sent);
    // The six address bytes are copied in stored order, without swapping.
    bytes.insert(bytes.end(), entry.address.begin(), entry.address.end());
    bytes.push_back(entry.link_info_level);
    // This padding byte puts link quality at offset 24 within the entry.
    bytes.push_back(0);
    put16(entry.link_quality);
    put16(entry.signal_strength);
    bytes.push_back(entry.flags);
    // Three zero bytes pad the entry to 32 bytes.
    bytes.insert(bytes.end(), 3, 0);
  }
  return bytes;
}

}  // namespace vornik::testing
