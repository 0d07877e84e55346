#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "platform/errno_error.h"
#include "platform/serial_port.h"
#include "platform/unique_fd.h"
#include "platform/wakeup_fd.h"

namespace vornik {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kWriteTimeoutConstant = std::chrono::milliseconds(2000);
constexpr auto kWriteTimeoutPerByte = std::chrono::milliseconds(1);

IoResult Done(IoStatus status, std::size_t transferred, std::uint32_t error = kErrorSuccess) {
  return {status, static_cast<std::uint32_t>(transferred), error};
}

IoResult Aborted(std::size_t transferred) {
  return Done(IoStatus::kAborted, transferred, kErrorOperationAborted);
}

// A pseudo-terminal slave opened by this process. Waiting happens in poll() on the port and on a
// wake-up descriptor per direction, so Close and Purge reach a waiting transfer on another thread.
class PtySerialPort final : public SerialPort {
 public:
  PtySerialPort(UniqueFd fd, WakeupFd read_wake, WakeupFd write_wake)
      : fd_(std::move(fd)), read_wake_(std::move(read_wake)), write_wake_(std::move(write_wake)) {}

  ~PtySerialPort() override { Close(); }

  IoResult Read(std::span<std::uint8_t> buffer) override {
    if (!Enter()) return Aborted(0);
    const std::uint64_t generation = purges_.load();
    std::size_t done = 0;
    IoResult result;
    for (;;) {
      if (done == buffer.size()) {
        result = Done(IoStatus::kOk, done);
        break;
      }
      if (Interrupted(generation)) {
        result = Aborted(done);
        break;
      }
      const ssize_t n = ::read(fd_.get(), buffer.data() + done, buffer.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n == 0) {
        // A hung-up terminal reads as end of file: the driver side is gone.
        result = Done(IoStatus::kFailed, done, kErrorGenFailure);
        break;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN) {
        result = Done(IoStatus::kFailed, done, WinErrorFromErrno(errno));
        break;
      }
      WaitFor(POLLIN, read_wake_, -1);
    }
    Leave();
    return result;
  }

  IoResult Write(std::span<const std::uint8_t> bytes) override {
    if (!Enter()) return Aborted(0);
    const std::uint64_t generation = purges_.load();
    const Clock::time_point deadline =
        Clock::now() + kWriteTimeoutConstant + kWriteTimeoutPerByte * bytes.size();
    std::size_t done = 0;
    IoResult result;
    for (;;) {
      if (done == bytes.size()) {
        result = Done(IoStatus::kOk, done);
        break;
      }
      if (Interrupted(generation)) {
        result = Aborted(done);
        break;
      }
      const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
      if (n >= 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN) {
        result = Done(IoStatus::kFailed, done, WinErrorFromErrno(errno));
        break;
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        result = Done(IoStatus::kTimedOut, done, kErrorTimeout);
        break;
      }
      WaitFor(POLLOUT, write_wake_, static_cast<int>(left.count()));
    }
    Leave();
    return result;
  }

  void Purge() override {
    if (!Enter()) return;
    ::tcflush(fd_.get(), TCIOFLUSH);
    ++purges_;
    read_wake_.Signal();
    write_wake_.Signal();
    Leave();
  }

  void Close() override {
    const std::lock_guard lock(mutex_);
    if (closed_.exchange(true)) return;
    read_wake_.Signal();
    write_wake_.Signal();
    if (users_ == 0) ReleaseLocked();
  }

 private:
  // Between Enter and Leave a call uses the descriptor; Close never releases it meanwhile.
  bool Enter() {
    const std::lock_guard lock(mutex_);
    if (closed_.load()) return false;
    ++users_;
    return true;
  }

  void Leave() {
    const std::lock_guard lock(mutex_);
    if (--users_ == 0 && closed_.load()) ReleaseLocked();
  }

  void ReleaseLocked() {
    if (!fd_.valid()) return;
    // The driver keeps the terminal open, so the exclusive flag would outlive this descriptor and
    // refuse the next open.
    ::ioctl(fd_.get(), TIOCNXCL);
    fd_.Reset();
  }

  bool Interrupted(std::uint64_t generation) const {
    return closed_.load() || purges_.load() != generation;
  }

  // Returns when the port is ready for `events`, the wake-up descriptor was signalled (then
  // drained; the caller checks why) or `timeout_ms` ran out.
  void WaitFor(short events, const WakeupFd& wake, int timeout_ms) {
    pollfd fds[2] = {{fd_.get(), events, 0}, {wake.fd(), POLLIN, 0}};
    if (::poll(fds, 2, timeout_ms) > 0 && (fds[1].revents & POLLIN) != 0) wake.Drain();
  }

  std::mutex mutex_;
  int users_ = 0;                    // guarded by mutex_
  std::atomic<bool> closed_{false};  // set under mutex_, read anywhere
  std::atomic<std::uint64_t> purges_{0};
  UniqueFd fd_;  // released under mutex_ once closed_ and users_ == 0
  WakeupFd read_wake_;
  WakeupFd write_wake_;
};

std::unique_ptr<SerialPort> Fail(std::uint32_t* error, std::uint32_t code) {
  if (error != nullptr) *error = code;
  return nullptr;
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::filesystem::path& path,
                                             std::uint32_t* error) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    // EBUSY: another holder set TIOCEXCL.
    return Fail(error, errno == EBUSY ? kErrorAccessDenied : WinErrorFromErrno(errno));
  }
  // TIOCEXCL does not hold against a privileged opener; the lock holds against everyone, this
  // process included.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return Fail(error, errno == EWOULDBLOCK ? kErrorAccessDenied : WinErrorFromErrno(errno));
  }
  if (::ioctl(fd.get(), TIOCEXCL) != 0) return Fail(error, WinErrorFromErrno(errno));
  termios mode{};
  if (::tcgetattr(fd.get(), &mode) == 0) {
    ::cfmakeraw(&mode);
    ::tcsetattr(fd.get(), TCSANOW, &mode);
  }
  WakeupFd read_wake;
  WakeupFd write_wake;
  if (!read_wake.valid() || !write_wake.valid()) {
    ::ioctl(fd.get(), TIOCNXCL);
    return Fail(error, WinErrorFromErrno(errno));
  }
  if (error != nullptr) *error = kErrorSuccess;
  return std::make_unique<PtySerialPort>(std::move(fd), std::move(read_wake),
                                         std::move(write_wake));
}

}  // namespace vornik
