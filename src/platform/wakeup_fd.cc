#include "platform/wakeup_fd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vornik {

WakeupFd::WakeupFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void WakeupFd::Signal() const {
  const std::uint64_t one = 1;
  // A full counter (never reached in practice) is still readable, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(fd_.get(), &one, sizeof one);
}

void WakeupFd::Drain() const {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = ::read(fd_.get(), &count, sizeof count);
}

}  // namespace vornik
