/*
 * Moves bytes over stream descriptors with poll() in front of every blocking step, so that a
 * transfer ends on a stop descriptor or a deadline instead of hanging. WaitFor is the one waiting
 * point. ReadSome waits and then reads once, and ReadExactly repeats ReadSome with one deadline
 * for the whole buffer. WriteAll writes until the descriptor would block and only then waits.
 */
#include "platform/fd_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vornik {
namespace {

using Clock = std::chrono::steady_clock;

// poll() time-out for what is left until `deadline`, rounded up so that a wait never ends early.
int TimeoutMs(FdDeadline deadline) {
  // No deadline gives -1, which poll() takes as waiting for ever; a deadline already past gives 0,
  // a check that does not block. Example: 1.2 ms left rounds up to 2.
  if (!deadline) return -1;
  const auto left = *deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Waits for `events` on `fd`, or for `stop_fd`, or for the deadline.
FdIoStatus WaitFor(int fd, short events, int stop_fd, FdDeadline deadline) {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
    const int timeout = TimeoutMs(deadline);
    const int ready = ::poll(fds, stop_fd >= 0 ? 2 : 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return FdIoStatus::kError;
    }
    // The stop descriptor is checked first, so a stop wins when data is ready at the same time.
    if (stop_fd >= 0 && (fds[1].revents & POLLIN) != 0) return FdIoStatus::kStopped;
    // Any event counts, hang-up and error included, so that the caller's read or write reports the
    // end or the failure itself.
    if (fds[0].revents != 0) return FdIoStatus::kOk;
    // A poll that returned before the deadline was reached on the clock loops with a fresh
    // time-out.
    if (ready == 0 && timeout >= 0 && Clock::now() >= *deadline) return FdIoStatus::kTimedOut;
  }
}

ssize_t WriteNoSignal(int fd, const std::uint8_t* data, std::size_t size) {
  const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
  // MSG_NOSIGNAL works only on sockets; for a pipe or other descriptor send fails with ENOTSOCK
  // and the plain write is used instead.
  if (sent < 0 && errno == ENOTSOCK) return ::write(fd, data, size);
  return sent;
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

FdIoStatus ReadSome(int fd, std::span<std::uint8_t> buffer, int stop_fd, FdDeadline deadline,
                    std::size_t* got) {
  *got = 0;
  for (;;) {
    const FdIoStatus waited = WaitFor(fd, POLLIN, stop_fd, deadline);
    if (waited != FdIoStatus::kOk) return waited;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      *got = static_cast<std::size_t>(n);
      return FdIoStatus::kOk;
    }
    if (n == 0) return FdIoStatus::kClosed;
    // Readiness without data loops back to wait again.
    if (errno == EINTR || WouldBlock(errno)) continue;
    // EIO counts as the peer going away, as in WriteAll.
    return errno == EIO ? FdIoStatus::kClosed : FdIoStatus::kError;
  }
}

FdIoStatus ReadExactly(int fd, std::span<std::uint8_t> buffer, int stop_fd, FdDeadline deadline) {
  std::size_t done = 0;
  // Every piece shares the one deadline, so it bounds the whole transfer; an empty buffer returns
  // kOk at once without waiting.
  while (done < buffer.size()) {
    std::size_t got = 0;
    const FdIoStatus status = ReadSome(fd, buffer.subspan(done), stop_fd, deadline, &got);
    if (status != FdIoStatus::kOk) return status;
    done += got;
  }
  return FdIoStatus::kOk;
}

FdIoStatus WriteAll(int fd, std::span<const std::uint8_t> bytes, int stop_fd, FdDeadline deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = WriteNoSignal(fd, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (!WouldBlock(errno)) {
      return (errno == EPIPE || errno == EIO || errno == ECONNRESET) ? FdIoStatus::kClosed
                                                                     : FdIoStatus::kError;
    }
    // Waits only after the descriptor refused bytes; a blocking descriptor never gets here.
    const FdIoStatus waited = WaitFor(fd, POLLOUT, stop_fd, deadline);
    if (waited != FdIoStatus::kOk) return waited;
  }
  return FdIoStatus::kOk;
}

}  // namespace vornik
