/*
 * Runs a thread for each device that accepts connections on a private listening socket and answers
 * one request per connection through the handler. Create binds the socket, builds the server, and
 * only then starts the thread. Serve waits on both the listener and the stop wake-up descriptor.
 * ServeConnection reads the header and input, calls the handler and writes the reply, all under
 * deadlines. The destructor joins the thread before it removes the socket file, and removes the
 * file only while its inode is still the one that was bound.
 */
#include "platform/device_control_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <vector>

#include "platform/device_control_wire.h"
#include "platform/fd_io.h"
#include "platform/private_socket.h"

namespace vornik {
namespace {

// How long a client may take to send its request and to take the answer.
constexpr auto kConnectionTimeout = std::chrono::seconds(5);

// Reports `code` through the optional out-parameter and returns null.
std::unique_ptr<DeviceControlServer> Fail(std::uint32_t* error, std::uint32_t code) {
  if (error != nullptr) *error = code;
  return nullptr;
}

}  // namespace

std::unique_ptr<DeviceControlServer> DeviceControlServer::Create(
    const std::filesystem::path& socket_path, DeviceControlHandler handler, std::uint32_t* error) {
  if (!handler) return Fail(error, kErrorInvalidParameter);
  ino_t inode = 0;
  std::uint32_t code = kErrorSuccess;
  UniqueFd listener = ListenPrivate(socket_path, &inode, &code);
  if (!listener.valid()) return Fail(error, code);
  std::unique_ptr<DeviceControlServer> server(
      new DeviceControlServer(socket_path, std::move(listener), inode, std::move(handler)));
  // The wake-up descriptor is checked before the thread starts, because Serve depends on it to
  // end.
  if (!server->stop_wake_.valid()) return Fail(error, kErrorNotEnoughMemory);
  // The raw pointer stays valid for the thread's whole life: the destructor joins the thread
  // before any member is destroyed.
  server->thread_ = std::jthread([raw = server.get()](std::stop_token stop) { raw->Serve(stop); });
  if (error != nullptr) *error = kErrorSuccess;
  return server;
}

DeviceControlServer::DeviceControlServer(std::filesystem::path socket_path, UniqueFd listener,
                                         ino_t inode, DeviceControlHandler handler)
    : socket_path_(std::move(socket_path)),
      listener_(std::move(listener)),
      inode_(inode),
      handler_(std::move(handler)) {}

DeviceControlServer::~DeviceControlServer() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
  // A newer server may have taken the name over since; its socket stays.
  struct stat info {};
  // A matching inode means the path still names this server's socket. A socket bound there later
  // by another server has a different inode and is kept.
  if (::stat(socket_path_.c_str(), &info) == 0 && info.st_ino == inode_) {
    std::error_code ec;
    std::filesystem::remove(socket_path_, ec);
  }
}

void DeviceControlServer::Serve(const std::stop_token& stop) {
  // The stop callback signals the wake-up descriptor, so the blocking poll below returns on
  // request_stop.
  const std::stop_callback wake(stop, [this] { stop_wake_.Signal(); });
  while (!stop.stop_requested()) {
    pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {stop_wake_.fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;  // EINTR; nothing else can fail on these descriptors
    // A stop wins over a pending connection when both are ready.
    if ((fds[1].revents & POLLIN) != 0) break;
    const UniqueFd connection(
        ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    // A failed accept just goes back to poll, and a peer of another user is never served.
    if (connection.valid() && PeerIsThisUser(connection.get(), socket_path_)) {
      ServeConnection(connection.get());
    }
  }
}

void DeviceControlServer::ServeConnection(int connection) {
  const FdDeadline deadline = std::chrono::steady_clock::now() + kConnectionTimeout;
  const int stop_fd = stop_wake_.fd();
  std::array<std::uint8_t, kDeviceControlRequestHeaderSize> head{};
  // stop_fd is passed so that a stop can end a read that is still in progress.
  if (ReadExactly(connection, head, stop_fd, deadline) != FdIoStatus::kOk) return;
  const std::optional<DeviceControlRequestHeader> header = DecodeDeviceControlRequestHeader(head);
  if (!header) return;
  // Decoding has capped input_length at kDeviceControlMaxLength, so this allocation is bounded.
  std::vector<std::uint8_t> input(header->input_length);
  if (ReadExactly(connection, input, stop_fd, deadline) != FdIoStatus::kOk) return;
  DeviceControlReply reply = handler_(header->code, input, header->output_capacity);
  // An oversized output is replaced by an empty kErrorInsufficientBuffer reply, so no output the
  // client did not ask for ever goes out.
  if (reply.output.size() > header->output_capacity) {
    reply = DeviceControlReply{kErrorInsufficientBuffer, {}};
  }
  // The write gets a new deadline, so time spent in the handler does not shorten it. Its status is
  // not checked, and the connection closes when Serve's descriptor goes out of scope.
  WriteAll(connection, EncodeDeviceControlReply(reply), stop_fd,
           std::chrono::steady_clock::now() + kConnectionTimeout);
}

}  // namespace vornik
