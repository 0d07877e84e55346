/*
 * Encodes and decodes the fixed-size little-endian headers of device-control requests and replies.
 * The decoders check the size and the length limits before any caller allocates memory.
 */
#include "platform/device_control_wire.h"

namespace vornik {
namespace {

// Lowest byte first: 0x12345678 is pushed as 78 56 34 12.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// The caller must keep at + 3 inside `bytes`; both decoders check the exact header size first.
std::uint32_t GetU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

std::vector<std::uint8_t> EncodeDeviceControlRequest(std::uint32_t code,
                                                     std::span<const std::uint8_t> input,
                                                     std::uint32_t output_capacity) {
  std::vector<std::uint8_t> out;
  out.reserve(kDeviceControlRequestHeaderSize + input.size());
  PutU32(out, code);
  PutU32(out, static_cast<std::uint32_t>(input.size()));
  PutU32(out, output_capacity);
  out.insert(out.end(), input.begin(), input.end());
  return out;
}

std::vector<std::uint8_t> EncodeDeviceControlReply(const DeviceControlReply& reply) {
  std::vector<std::uint8_t> out;
  out.reserve(kDeviceControlReplyHeaderSize + reply.output.size());
  PutU32(out, reply.error);
  PutU32(out, static_cast<std::uint32_t>(reply.output.size()));
  out.insert(out.end(), reply.output.begin(), reply.output.end());
  return out;
}

std::optional<DeviceControlRequestHeader> DecodeDeviceControlRequestHeader(
    std::span<const std::uint8_t> bytes) {
  // The header is exactly 12 bytes: the code at 0, the input length at 4 and the capacity at 8.
  if (bytes.size() != kDeviceControlRequestHeaderSize) return std::nullopt;
  const DeviceControlRequestHeader header{GetU32(bytes, 0), GetU32(bytes, 4), GetU32(bytes, 8)};
  // Either length above 1 << 20 (1048576) rejects the whole header.
  if (header.input_length > kDeviceControlMaxLength ||
      header.output_capacity > kDeviceControlMaxLength) {
    return std::nullopt;
  }
  return header;
}

std::optional<DeviceControlReplyHeader> DecodeDeviceControlReplyHeader(
    std::span<const std::uint8_t> bytes, std::uint32_t output_capacity) {
  if (bytes.size() != kDeviceControlReplyHeaderSize) return std::nullopt;
  const DeviceControlReplyHeader header{GetU32(bytes, 0), GetU32(bytes, 4)};
  // The client's own capacity is the limit: a capacity of 16 with an output length of 17 fails.
  if (header.output_length > output_capacity) return std::nullopt;
  return header;
}

}  // namespace vornik
