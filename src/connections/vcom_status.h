#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/bd_addr.h"

namespace vornik {

// Port states of the driver's status table.
enum VcomState : std::uint32_t {
  kVcomNotInUse = 0,
  kVcomOpening = 1,
  kVcomConnected = 2,
  kVcomClosing = 3,
  kVcomWaiting = 4,
  kVcomInactive = 5,
};

// One 32-byte entry of the GET_VCOM_STATUS answer.
struct VcomStatusEntry {
  std::uint16_t port_kind = 0;  // 0 COM, 1 LPT
  std::uint16_t port_number = 0;
  std::uint32_t state = kVcomNotInUse;
  std::uint32_t bytes_received = 0;
  std::uint32_t bytes_sent = 0;
  BD_ADDR address{};
  std::uint8_t link_info_level = 0;  // 1+: quality and signal valid; 2+: the role flag too
  std::uint16_t link_quality = 0;
  std::uint16_t signal_strength = 0;
  std::uint8_t flags = 0;  // bit 0: the local adapter is master of the link

  bool operator==(const VcomStatusEntry&) const = default;
};

// The GET_VCOM_STATUS answer: the driver's free-running millisecond counter and the entries.
struct VcomStatus {
  std::uint32_t driver_time = 0;
  std::vector<VcomStatusEntry> entries;
};

inline constexpr std::size_t kVcomStatusHeaderSize = 8;
inline constexpr std::size_t kVcomStatusEntrySize = 32;
// The answer buffer of one request.
inline constexpr std::uint32_t kVcomStatusCapacity = 4096;

// Reads the little-endian table. Empty when the answer is shorter than its 8-byte head: the
// driver gave nothing to go by. When the count claims more entries than the answer holds, only
// the whole entries that it holds are read.
std::optional<VcomStatus> ParseVcomStatus(std::span<const std::uint8_t> answer);

// The row key of an entry: the port number's low byte, with 0x80 added for an LPT port whose low
// byte is below 0x80.
std::uint8_t PortKey(const VcomStatusEntry& entry);
// "COM5" or, with bit 7 of the key set, "LPT" and the decimal number of the low 7 bits.
std::string PortNameOfKey(std::uint8_t key);

}  // namespace vornik
