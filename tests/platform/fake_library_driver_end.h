/*
 * Plays the driver's side of a Unix stream socket that the library connects to. The constructor
 * creates the socket's folder, binds and listens. Accept waits for one connection, and Receive,
 * Send and Hangup then act on that connection. Every wait is cut off after kLibraryPatience. A
 * failed setup leaves no listener, which ok() reports.
 */
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/fd_io.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket_address.h"

namespace vornik::testing {

// Waits are bounded only to keep a broken test from hanging.
inline constexpr auto kLibraryPatience = std::chrono::seconds(20);

// The driver's end of the helper library's socket <root>/devices/MIRELAPI.ctl, for tests.
class FakeLibraryDriverEnd {
 public:
  explicit FakeLibraryDriverEnd(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    const auto address = UnixSocketAddress(path);
    listener_.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!address || !listener_.valid() ||
        ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
            0 ||
        ::listen(listener_.get(), 4) != 0) {
      // Any failed step (a bad address, no socket, or a failing bind or listen) drops the socket,
      // so ok() is false afterwards.
      listener_.Reset();
    }
  }
  bool ok() const { return listener_.valid(); }

  // Waits for the library to connect.
  bool Accept() {
    pollfd ready{listener_.get(), POLLIN, 0};
    // poll must report exactly one ready descriptor within the patience, given in milliseconds (20
    // s gives 20000). A timeout or error returns false without accepting.
    if (::poll(&ready, 1, static_cast<int>(kLibraryPatience / std::chrono::milliseconds(1))) != 1) {
      return false;
    }
    // The connection is non-blocking, so Receive and Send rely on their deadline rather than on
    // blocking calls. A later Accept replaces this connection.
    connection_.Reset(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    return connection_.valid();
  }
  std::vector<std::uint8_t> Receive(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    if (ReadExactly(connection_.get(), bytes, -1, std::chrono::steady_clock::now() + kLibraryPatience) !=
        FdIoStatus::kOk) {
      // A short read or a timeout yields an empty vector, which a caller cannot tell apart from a
      // request for zero bytes.
      return {};
    }
    return bytes;
  }
  bool Send(const std::vector<std::uint8_t>& bytes) {
    return WriteAll(connection_.get(), bytes, -1, std::chrono::steady_clock::now() + kLibraryPatience) ==
           FdIoStatus::kOk;
  }
  // Only the connection goes, so the library sees the driver hang up while the listener stays open
  // for a new Accept.
  void Hangup() { connection_.Reset(); }

 private:
  UniqueFd listener_;
  UniqueFd connection_;
};

}  // namespace vornik::testing
