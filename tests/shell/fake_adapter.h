#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/c99_protocol.h"
#include "platform/device_control_server.h"
#include "platform/pseudo_terminal.h"
#include "platform/root_dir.h"

namespace vornik::testing {

using Bytes = std::vector<std::uint8_t>;

struct DriverRequest {
  std::uint32_t code = 0;
  Bytes input;
  bool operator==(const DriverRequest&) const = default;
};

// The driver's side of COM99 for tests: the port as a pseudo-terminal whose traffic is cut into
// C99 messages, and the device-control requests on `control_device` (COM99 on Windows NT,
// kolvo.vxd on Windows 9x), each recorded and answered from a table (success with no output
// unless the test says otherwise).
class FakeAdapter {
 public:
  explicit FakeAdapter(const std::filesystem::path& root, std::string control_device = "COM99")
      : root_(root) {
    std::uint32_t error = 0;
    port_ = PseudoTerminal::Create(DevicePath(root, "COM99"), &error);
    server_ = DeviceControlServer::Create(
        DevicePath(root, control_device + ".ctl"),
        [this](std::uint32_t code, std::span<const std::uint8_t> input, std::uint32_t) {
          const std::lock_guard lock(mutex_);
          requests_.push_back({code, Bytes(input.begin(), input.end())});
          const auto it = replies_.find(code);
          return it != replies_.end() ? it->second : DeviceControlReply{kErrorSuccess, {}};
        },
        &error);
    if (port_) reader_ = std::jthread([this](std::stop_token stop) { Read(stop); });
  }
  ~FakeAdapter() {
    reader_.request_stop();
    if (reader_.joinable()) reader_.join();
  }

  bool ok() const { return port_ != nullptr && server_ != nullptr; }

  void Reply(std::uint32_t code, DeviceControlReply reply) {
    const std::lock_guard lock(mutex_);
    replies_[code] = std::move(reply);
  }
  std::vector<DriverRequest> Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::uint32_t> RequestCodes() const {
    std::vector<std::uint32_t> codes;
    for (const auto& request : Requests()) codes.push_back(request.code);
    return codes;
  }

  // The complete messages the program wrote, header included.
  std::vector<Bytes> Messages() const {
    const std::lock_guard lock(mutex_);
    return messages_;
  }
  // Waits in real time until at least `count` messages have arrived; false when they do not come
  // within a time that only keeps a broken test from hanging.
  bool WaitForMessages(std::size_t count) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return messages_.size() >= count; });
  }

  // Sends one message to the program.
  bool Send(std::uint16_t opcode, const Bytes& payload) {
    Bytes message(kC99HeaderSize);
    WriteBe16(message.data(), opcode);
    WriteBe16(message.data() + 2, static_cast<std::uint16_t>(payload.size()));
    message.insert(message.end(), payload.begin(), payload.end());
    return port_->WriteAll(message);
  }

 private:
  void Read(const std::stop_token& stop) {
    Bytes stream;
    std::uint8_t buffer[512];
    while (!stop.stop_requested()) {
      const std::size_t count = port_->ReadSome(buffer, stop);
      if (count == 0) return;
      stream.insert(stream.end(), buffer, buffer + count);
      while (stream.size() >= kC99HeaderSize) {
        const std::size_t size = kC99HeaderSize + ReadC99Header(stream.data()).length;
        if (stream.size() < size) break;
        const std::lock_guard lock(mutex_);
        messages_.emplace_back(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size));
        stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size));
        arrived_.notify_all();
      }
    }
  }

  std::filesystem::path root_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::map<std::uint32_t, DeviceControlReply> replies_;
  std::vector<DriverRequest> requests_;
  std::vector<Bytes> messages_;
  std::unique_ptr<PseudoTerminal> port_;
  std::unique_ptr<DeviceControlServer> server_;  // after the members its handler uses
  std::jthread reader_;                          // last
};

// The opcode of a whole message, and the HCI opcode of a C99OC_HCI_COMMAND message.
inline std::uint16_t OpcodeOf(const Bytes& message) { return ReadBe16(message.data()); }
inline std::uint16_t HciOpcodeOf(const Bytes& message) { return ReadBe16(message.data() + 4); }

}  // namespace vornik::testing
