#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/device_control_server.h"
#include "platform/root_dir.h"
#include "platform/win_error.h"

namespace vornik {

// One device-control request as the driver received it.
struct Received {
  std::uint32_t code = 0;
  std::vector<std::uint8_t> input;
  std::uint32_t capacity = 0;
  bool operator==(const Received&) const = default;
};

// The driver's end of COM99's requests: records each request and answers with `reply`, or with
// the reply set for its code.
class FakeDriver {
 public:
  explicit FakeDriver(const std::filesystem::path& root) {
    std::uint32_t error = 0;
    server_ = DeviceControlServer::Create(
        DevicePath(root, "COM99.ctl"),
        [this](std::uint32_t code, std::span<const std::uint8_t> input, std::uint32_t capacity) {
          const std::lock_guard lock(mutex_);
          received_.push_back({code, {input.begin(), input.end()}, capacity});
          const auto it = replies_by_code_.find(code);
          return it != replies_by_code_.end() ? it->second : reply_;
        },
        &error);
  }
  bool ok() const { return server_ != nullptr; }
  void Reply(DeviceControlReply reply) {
    const std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }
  void ReplyTo(std::uint32_t code, DeviceControlReply reply) {
    const std::lock_guard lock(mutex_);
    replies_by_code_[code] = std::move(reply);
  }
  std::vector<Received> received() {
    const std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<std::uint32_t> codes() {
    const std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> codes;
    for (const Received& request : received_) codes.push_back(request.code);
    return codes;
  }

 private:
  std::mutex mutex_;
  DeviceControlReply reply_{kErrorSuccess, {}};
  std::map<std::uint32_t, DeviceControlReply> replies_by_code_;
  std::vector<Received> received_;
  std::unique_ptr<DeviceControlServer> server_;  // last: its thread uses the members above
};

}  // namespace vornik
