#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/device_control.h"

namespace vornik {

// The bytes of one device-control exchange (see device_control.h), shared by the program's
// client and the driver's server. Every number is unsigned 32-bit little-endian. Decoding checks
// everything that comes from the other side; nothing here does I/O.

inline constexpr std::size_t kDeviceControlRequestHeaderSize = 12;
inline constexpr std::size_t kDeviceControlReplyHeaderSize = 8;
// No request of the driver carries or asks for more; a larger length is taken as garbage rather
// than as a reason to allocate.
inline constexpr std::uint32_t kDeviceControlMaxLength = 1 << 20;

struct DeviceControlRequestHeader {
  std::uint32_t code = 0;
  std::uint32_t input_length = 0;
  std::uint32_t output_capacity = 0;
};

struct DeviceControlReplyHeader {
  std::uint32_t error = 0;
  std::uint32_t output_length = 0;
};

std::vector<std::uint8_t> EncodeDeviceControlRequest(std::uint32_t code,
                                                     std::span<const std::uint8_t> input,
                                                     std::uint32_t output_capacity);
std::vector<std::uint8_t> EncodeDeviceControlReply(const DeviceControlReply& reply);

// Empty unless `bytes` is exactly a request header whose lengths are at most
// kDeviceControlMaxLength.
std::optional<DeviceControlRequestHeader> DecodeDeviceControlRequestHeader(
    std::span<const std::uint8_t> bytes);
// Empty unless `bytes` is exactly a reply header whose output fits `output_capacity`.
std::optional<DeviceControlReplyHeader> DecodeDeviceControlReplyHeader(
    std::span<const std::uint8_t> bytes, std::uint32_t output_capacity);

}  // namespace vornik
