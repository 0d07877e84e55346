#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/win_error.h"

namespace vornik {

struct DeviceControlReply {
  std::uint32_t error = kErrorGenFailure;  // kErrorSuccess or a Windows error code
  std::vector<std::uint8_t> output;        // at most the requested capacity
};

// DeviceIoControl on a handle opened from `\\.\NAME`: one exchange on the driver's socket
// <root>/devices/NAME.ctl. Wire format, all numbers unsigned 32-bit little-endian:
//   request: code, input length, output capacity, input bytes
//   reply:   error, output length (<= capacity), output bytes
// A driver that cannot be reached or answers malformed gives kErrorGenFailure.
class DeviceControlClient {
 public:
  explicit DeviceControlClient(std::filesystem::path socket_path);

  DeviceControlReply Request(std::uint32_t code, std::span<const std::uint8_t> input,
                             std::uint32_t output_capacity) const;

  const std::filesystem::path& socket_path() const { return socket_path_; }

 private:
  std::filesystem::path socket_path_;
};

}  // namespace vornik
