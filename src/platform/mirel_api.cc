/*
 * Implements the helper library over a Unix stream socket. A background thread started by
 * _RegisterService connects to the driver, sends the hello and any registered handle, then reads
 * command bytes and turns each into a callback. A WakeupFd, signalled by the registering threads
 * and the destructor, interrupts the thread's poll() calls, both to push a newly registered handle
 * and to stop. When connecting fails or the connection breaks, the thread returns to Run and
 * retries every 100 ms.
 */
#include "platform/mirel_api.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/fd_io.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket_address.h"

namespace vornik {
namespace {

constexpr std::uint8_t kRegisterService = 0x01;
constexpr std::uint8_t kRegisterHandle = 0x02;

constexpr std::uint8_t kStopVornik = 0x01;
constexpr std::uint8_t kCloseCom99 = 0x02;
constexpr std::uint8_t kOpenCom99 = 0x03;
constexpr std::uint8_t kShowTrayIcon = 0x04;
constexpr std::uint8_t kHideMon = 0x05;
constexpr std::uint8_t kStartDriverService = 0x06;

// Bit 32 marks that a handle was registered, so that handle 0 differs from none:
// _RegisterHandle(0) stores 0x100000000, which differs from the initial sent value 0 and goes out
// as 02 00 00 00 00.
constexpr std::uint64_t kHasHandle = std::uint64_t{1} << 32;
constexpr int kReconnectMs = 100;
// A driver that does not take a few bytes within this time is treated as gone.
constexpr auto kSendTimeout = std::chrono::seconds(2);

UniqueFd Connect(const std::filesystem::path& path) {
  const auto address = UnixSocketAddress(path);
  // Any failure gives an empty descriptor; Run then waits up to kReconnectMs and tries again.
  if (!address) return {};
  // Non-blocking, so that Send's writes go through WriteAll's poll and its deadline.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid() ||
      ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return {};
  }
  return fd;
}

bool Send(int connection, std::span<const std::uint8_t> bytes) {
  // No stop descriptor is passed: only the deadline bounds a write.
  return WriteAll(connection, bytes, -1, std::chrono::steady_clock::now() + kSendTimeout) ==
         FdIoStatus::kOk;
}

}  // namespace

MirelApi::MirelApi(std::filesystem::path socket_path) : socket_path_(std::move(socket_path)) {}

MirelApi::~MirelApi() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  wake_.Signal();
  thread_.join();
}

bool MirelApi::_RegisterService(bool win2000, MirelCallbacks callbacks) {
  // The exchange comes last in the chain, so a call rejected for a missing callback leaves the
  // library unregistered and a later call may still succeed.
  if (!wake_.valid() || !callbacks.stop_vornik || !callbacks.close_com99 || !callbacks.open_com99 ||
      !callbacks.show_tray_icon || !callbacks.hide_mon || !callbacks.start_driver_service ||
      registered_.exchange(true)) {
    return false;
  }
  win2000_ = win2000;
  callbacks_ = std::move(callbacks);
  // The thread is started only after win2000_ and callbacks_ are set, because it reads them.
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  return true;
}

bool MirelApi::_RegisterHandle(std::uint32_t handle) {
  if (!registered_) return false;
  handle_ = kHasHandle | handle;
  // Wakes Serve to send the handle now; with no connection, the next Serve sends it right after
  // its hello.
  wake_.Signal();
  return true;
}

void MirelApi::Run(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    if (UniqueFd connection = Connect(socket_path_); connection.valid()) {
      Serve(connection.get(), stop);
      continue;
    }
    pollfd wake{wake_.fd(), POLLIN, 0};
    // The wake descriptor cuts the pause short on a stop; a wake for a handle is simply drained
    // here, since the handle goes out after the next connect anyway.
    if (::poll(&wake, 1, kReconnectMs) > 0) wake_.Drain();
  }
}

void MirelApi::Serve(int connection, const std::stop_token& stop) {
  const std::array<std::uint8_t, 2> hello = {kRegisterService,
                                             static_cast<std::uint8_t>(win2000_ ? 1 : 0)};
  std::uint64_t sent = 0;
  // sent starts at 0, so with no handle registered only the two hello bytes go out.
  if (!Send(connection, hello) || !SendHandleIfNew(connection, sent)) return;
  // Declared outside the read loop so that 0x03 and its flag pair up even when they arrive in
  // different reads.
  bool open_pending = false;
  std::array<std::uint8_t, 64> buffer{};
  while (!stop.stop_requested()) {
    std::array<pollfd, 2> fds = {{{connection, POLLIN, 0}, {wake_.fd(), POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if ((fds[1].revents & POLLIN) != 0) {
      wake_.Drain();
      if (!SendHandleIfNew(connection, sent)) return;
    }
    if (fds[0].revents == 0) continue;
    const ssize_t got = ::read(connection, buffer.data(), buffer.size());
    // End of file means the driver closed; returning lets Run reconnect.
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    // The stop is checked between bytes so that destruction does not wait for the rest of a burst.
    for (ssize_t i = 0; i < got && !stop.stop_requested(); ++i) Deliver(buffer[i], open_pending);
  }
}

bool MirelApi::SendHandleIfNew(int connection, std::uint64_t& sent) {
  const std::uint64_t handle = handle_;
  if (handle == sent) return true;
  const std::array<std::uint8_t, 5> message = {
      kRegisterHandle, static_cast<std::uint8_t>(handle), static_cast<std::uint8_t>(handle >> 8),
      static_cast<std::uint8_t>(handle >> 16), static_cast<std::uint8_t>(handle >> 24)};
  if (!Send(connection, message)) return false;
  sent = handle;
  return true;
}

void MirelApi::Deliver(std::uint8_t byte, bool& open_pending) {
  if (open_pending) {
    open_pending = false;
    callbacks_.open_com99(byte != 0);
    return;
  }
  switch (byte) {
    case kStopVornik:
      callbacks_.stop_vornik();
      break;
    case kCloseCom99:
      callbacks_.close_com99();
      break;
    case kOpenCom99:
      open_pending = true;
      break;
    case kShowTrayIcon:
      callbacks_.show_tray_icon();
      break;
    case kHideMon:
      callbacks_.hide_mon();
      break;
    case kStartDriverService:
      callbacks_.start_driver_service();
      break;
    default:
      break;
  }
}

}  // namespace vornik
