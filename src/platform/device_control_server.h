#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "platform/device_control.h"
#include "platform/unique_fd.h"
#include "platform/wakeup_fd.h"

namespace vornik {

// Answers one device-control request. `input` lives only during the call. An output longer than
// `output_capacity` is not sent: the client gets kErrorInsufficientBuffer instead.
using DeviceControlHandler = std::function<DeviceControlReply(
    std::uint32_t code, std::span<const std::uint8_t> input, std::uint32_t output_capacity)>;

// The driver's side of the device-control requests of one device: listens on the Unix stream
// socket <root>/devices/NAME.ctl and answers each connection's single request through the handler.
//
// Thread rules: the handler runs on the server's own thread, one request at a time. A connection
// that sends a malformed request, or none within a few seconds, is dropped without an answer.
// A connection of another user is refused (logged, never answered). Destruction stops the thread (also in the middle of a request), then removes the socket file if
// it is still this server's.
class DeviceControlServer {
 public:
  // Binds `socket_path` as the user's private socket (ListenPrivate) and starts serving. Empty on failure, with `*error` set to a Windows error code.
  static std::unique_ptr<DeviceControlServer> Create(const std::filesystem::path& socket_path,
                                                     DeviceControlHandler handler,
                                                     std::uint32_t* error);

  ~DeviceControlServer();
  DeviceControlServer(const DeviceControlServer&) = delete;
  DeviceControlServer& operator=(const DeviceControlServer&) = delete;

  const std::filesystem::path& socket_path() const { return socket_path_; }

 private:
  DeviceControlServer(std::filesystem::path socket_path, UniqueFd listener, ino_t inode,
                      DeviceControlHandler handler);

  void Serve(const std::stop_token& stop);
  void ServeConnection(int connection);

  std::filesystem::path socket_path_;
  UniqueFd listener_;
  ino_t inode_;
  DeviceControlHandler handler_;
  WakeupFd stop_wake_;
  std::jthread thread_;  // last: started when everything above exists
};

}  // namespace vornik
