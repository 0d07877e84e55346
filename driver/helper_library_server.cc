/*
 * Serves the helper library's local socket: Create listens privately and records the socket file's
 * inode, then the owner polls Descriptors and hands readable ones to Ready, which accepts
 * connections or parses their messages into driver calls. Each connection buffers partial messages
 * across reads and becomes registered once it sends a service registration. Fire sends callbacks
 * to registered connections only, and Drop removes broken ones, telling the driver when no
 * registered connection remains.
 */
#include "driver/helper_library_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/private_socket.h"
#include "platform/win_error.h"

namespace vornik::driver {
namespace {

// Message codes: kRegisterService carries one flag byte, kRegisterHandle four handle bytes, and
// the driver sends kOpenCallback with one flag byte.
constexpr std::uint8_t kRegisterService = 0x01;
constexpr std::uint8_t kRegisterHandle = 0x02;
constexpr std::uint8_t kOpenCallback = 0x03;

}  // namespace

std::unique_ptr<HelperLibraryServer> HelperLibraryServer::Create(
    const std::filesystem::path& socket_path, Driver& driver, std::uint32_t* error) {
  ino_t inode = 0;
  UniqueFd listener = ListenPrivate(socket_path, &inode, error);
  if (!listener.valid()) return nullptr;
  return std::unique_ptr<HelperLibraryServer>(
      new HelperLibraryServer(socket_path, std::move(listener), inode, driver));
}

HelperLibraryServer::HelperLibraryServer(std::filesystem::path socket_path, UniqueFd listener,
                                         ino_t inode, Driver& driver)
    : socket_path_(std::move(socket_path)),
      listener_(std::move(listener)),
      inode_(inode),
      driver_(driver) {}

HelperLibraryServer::~HelperLibraryServer() {
  struct stat info {};
  // The file is removed only while its inode is the one this server created, so a socket another
  // server put in its place stays.
  if (::stat(socket_path_.c_str(), &info) == 0 && info.st_ino == inode_) {
    std::error_code ec;
    std::filesystem::remove(socket_path_, ec);
  }
}

std::vector<int> HelperLibraryServer::Descriptors() const {
  std::vector<int> fds = {listener_.get()};
  for (const Connection& connection : connections_) fds.push_back(connection.fd.get());
  return fds;
}

void HelperLibraryServer::Ready(int fd) {
  if (fd == listener_.get()) {
    Accept();
    return;
  }
  const auto it = std::find_if(connections_.begin(), connections_.end(),
                               [fd](const Connection& c) { return c.fd.get() == fd; });
  if (it != connections_.end() && !Read(*it)) Drop(fd);
}

bool HelperLibraryServer::Fire(std::uint8_t number, bool open_flag) {
  std::vector<std::uint8_t> message = {number};
  if (number == kOpenCallback) message.push_back(open_flag ? 1 : 0);
  bool sent = false;
  std::vector<int> broken;
  for (const Connection& connection : connections_) {
    if (!connection.registered) continue;
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a short write also counts
    // as broken.
    const ssize_t written =
        ::send(connection.fd.get(), message.data(), message.size(), MSG_NOSIGNAL);
    if (written == static_cast<ssize_t>(message.size())) {
      sent = true;
    } else {
      broken.push_back(connection.fd.get());
    }
  }
  // Dropped after the loop because Drop erases from connections_, which the loop iterates.
  for (int fd : broken) Drop(fd);
  return sent;
}

void HelperLibraryServer::Accept() {
  for (;;) {
    UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection.valid()) return;
    // Connections of other users are skipped, and their descriptor is closed as the UniqueFd goes.
    if (!PeerIsThisUser(connection.get(), socket_path_)) continue;
    connections_.push_back({std::move(connection), false, {}});
  }
}

bool HelperLibraryServer::Read(Connection& connection) {
  std::array<std::uint8_t, 256> buffer;
  const ssize_t got = ::recv(connection.fd.get(), buffer.data(), buffer.size(), 0);
  if (got == 0) return false;
  // A would-block or interrupted read keeps the connection; other errors and end of stream drop
  // it.
  if (got < 0) return errno == EAGAIN || errno == EINTR;
  std::vector<std::uint8_t>& bytes = connection.partial;
  bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] == kRegisterService) {
      // An incomplete message stays in partial for the next read: 02 78 56 arriving alone is kept
      // whole.
      if (bytes.size() - at < 2) break;
      connection.registered = true;
      driver_.LibraryRegistered(bytes[at + 1] != 0);
      at += 2;
    } else if (bytes[at] == kRegisterHandle) {
      if (bytes.size() - at < 5) break;
      std::uint32_t handle = 0;
      // The handle is little-endian: 02 78 56 34 12 gives 0x12345678.
      for (int i = 4; i >= 1; --i) handle = (handle << 8) | bytes[at + static_cast<std::size_t>(i)];
      driver_.LibraryHandle(handle);
      at += 5;
    } else {
      ++at;  // not a message of the library's
    }
  }
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

void HelperLibraryServer::Drop(int fd) {
  std::erase_if(connections_, [fd](const Connection& c) { return c.fd.get() == fd; });
  const bool any = std::any_of(connections_.begin(), connections_.end(),
                               [](const Connection& c) { return c.registered; });
  // The driver hears LibraryGone whenever no registered connection remains after a drop.
  if (!any) driver_.LibraryGone();
}

}  // namespace vornik::driver
