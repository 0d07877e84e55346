/*
 * Performs one request/reply exchange with a driver, over a new Unix stream socket for each call.
 * Every failure along the way returns the default reply with kErrorGenFailure and no output. This
 * covers a bad path, a failed connect, write or read, and a malformed header.
 */
#include "platform/device_control.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <array>
#include <chrono>

#include "platform/device_control_wire.h"
#include "platform/fd_io.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket_address.h"

namespace vornik {
namespace {

// A driver that accepted the request but never answers must not hang the caller (usually the
// user-interface thread) for ever; every request of the driver is answered at once.
constexpr auto kExchangeTimeout = std::chrono::seconds(10);

}  // namespace

DeviceControlClient::DeviceControlClient(std::filesystem::path socket_path)
    : socket_path_(std::move(socket_path)) {}

DeviceControlReply DeviceControlClient::Request(std::uint32_t code,
                                                std::span<const std::uint8_t> input,
                                                std::uint32_t output_capacity) const {
  const DeviceControlReply failure;  // kErrorGenFailure, no output
  const std::optional<sockaddr_un> address = UnixSocketAddress(socket_path_);
  if (!address) return failure;
  // UniqueFd closes the socket on every return path.
  const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid() ||
      ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::fcntl(socket.get(), F_SETFL, O_NONBLOCK) != 0) {
    return failure;
  }
  // One deadline covers the write and both reads, so the whole exchange ends within
  // kExchangeTimeout.
  const FdDeadline deadline = std::chrono::steady_clock::now() + kExchangeTimeout;
  if (WriteAll(socket.get(), EncodeDeviceControlRequest(code, input, output_capacity), -1,
               deadline) != FdIoStatus::kOk) {
    return failure;
  }
  std::array<std::uint8_t, kDeviceControlReplyHeaderSize> head{};
  if (ReadExactly(socket.get(), head, -1, deadline) != FdIoStatus::kOk) return failure;
  const std::optional<DeviceControlReplyHeader> header =
      DecodeDeviceControlReplyHeader(head, output_capacity);
  if (!header) return failure;
  DeviceControlReply reply;
  reply.output.resize(header->output_length);
  if (ReadExactly(socket.get(), reply.output, -1, deadline) != FdIoStatus::kOk) return failure;
  // The error is copied only after all the output has arrived, so a truncated reply still gives
  // the failure reply.
  reply.error = header->error;
  return reply;
}

}  // namespace vornik
