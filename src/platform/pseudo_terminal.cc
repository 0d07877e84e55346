/*
 * Builds a raw-mode pseudo-terminal for a driver and moves bytes through its master side. Create
 * opens and unlocks the master and opens the slave once, keeping it open and putting it in raw
 * mode. It then makes the master non-blocking and publishes the slave's name through a symbolic
 * link. ReadSome, ReadExactly and WriteAll run the fd_io helpers on the master, with one wake-up
 * descriptor per direction that the caller's stop token signals. The destructor removes the link
 * only while it still names this slave.
 */
#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/errno_error.h"
#include "platform/fd_io.h"
#include "platform/private_files.h"
#include "platform/win_error.h"

namespace vornik {
namespace {

std::unique_ptr<PseudoTerminal> Fail(std::uint32_t* error, std::uint32_t code) {
  // The error is written only when the caller passed somewhere to put it; the result is always
  // empty.
  if (error != nullptr) *error = code;
  return nullptr;
}

std::uint32_t ErrorOf(const std::error_code& ec) {
  // Codes of the errno-based categories are mapped through WinErrorFromErrno; any other category
  // becomes a general failure.
  return ec.category() == std::generic_category() || ec.category() == std::system_category()
             ? WinErrorFromErrno(ec.value())
             : kErrorGenFailure;
}

// Points `link_path` at `target`, replacing an older link in one step so that an opener never
// finds the name missing.
std::error_code PlaceLink(const std::filesystem::path& target,
                          const std::filesystem::path& link_path) {
  std::error_code ec = CreatePrivateDirectories(link_path.parent_path());
  if (ec) return ec;
  std::filesystem::path temp = link_path;
  // The temporary name carries the process id, so two processes placing the same link do not use
  // the same temporary (for example "ttyA" becomes "ttyA.new.4242"). A leftover temporary is
  // removed first because create_symlink fails on an existing name; the error from that removal is
  // overwritten by the next call.
  temp += ".new." + std::to_string(::getpid());
  std::filesystem::remove(temp, ec);
  std::filesystem::create_symlink(target, temp, ec);
  if (ec) return ec;
  // rename replaces an existing link at the final name in one step; when it fails, the temporary
  // link is removed and the rename error returned.
  std::filesystem::rename(temp, link_path, ec);
  if (ec) std::filesystem::remove(temp);
  return ec;
}

// Runs `transfer` with the stop token wired to `stop_fd`. The descriptor is drained first: a
// signal left from an earlier call's token must not end this one.
template <typename Transfer>
FdIoStatus WithStop(const WakeupFd& stop_fd, const std::stop_token& stop, Transfer transfer) {
  stop_fd.Drain();
  // The callback is deregistered when WithStop returns, so a later request on this token cannot
  // signal a descriptor another call is using.
  const std::stop_callback wake(stop, [&stop_fd] { stop_fd.Signal(); });
  if (stop.stop_requested()) return FdIoStatus::kStopped;
  return transfer(stop_fd.fd());
}

}  // namespace

std::unique_ptr<PseudoTerminal> PseudoTerminal::Create(const std::filesystem::path& link_path,
                                                       std::uint32_t* error) {
  // O_NOCTTY keeps this process from gaining the terminal as its controlling terminal; grantpt and
  // unlockpt must succeed before the slave can be opened.
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master.valid() || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
    return Fail(error, WinErrorFromErrno(errno));
  }
  char name[128];
  // ptsname_r fails (ERANGE) rather than truncating when the name does not fit in the buffer.
  if (::ptsname_r(master.get(), name, sizeof name) != 0) {
    return Fail(error, WinErrorFromErrno(errno));
  }
  UniqueFd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave.valid()) return Fail(error, WinErrorFromErrno(errno));
  termios mode{};
  if (::tcgetattr(slave.get(), &mode) != 0) return Fail(error, WinErrorFromErrno(errno));
  ::cfmakeraw(&mode);
  if (::tcsetattr(slave.get(), TCSANOW, &mode) != 0) return Fail(error, WinErrorFromErrno(errno));
  const int flags = ::fcntl(master.get(), F_GETFL);
  // The existing status flags are kept and O_NONBLOCK is added, so master_fd() suits a caller's
  // own poll() loop.
  if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return Fail(error, WinErrorFromErrno(errno));
  }
  // When anything after this fails, the returned null drops the terminal, and its destructor
  // removes the link just placed.
  if (const std::error_code ec = PlaceLink(name, link_path)) return Fail(error, ErrorOf(ec));
  std::unique_ptr<PseudoTerminal> terminal(
      new PseudoTerminal(std::move(master), std::move(slave), name, link_path));
  // The wake-up descriptors are members made by the constructor, which cannot report failure, so
  // their validity is checked here.
  if (!terminal->read_stop_.valid() || !terminal->write_stop_.valid()) {
    return Fail(error, kErrorNotEnoughMemory);
  }
  if (error != nullptr) *error = kErrorSuccess;
  return terminal;
}

PseudoTerminal::PseudoTerminal(UniqueFd master, UniqueFd slave, std::filesystem::path slave_path,
                               std::filesystem::path link_path)
    : master_(std::move(master)),
      slave_(std::move(slave)),
      slave_path_(std::move(slave_path)),
      link_path_(std::move(link_path)) {}

// TCIOFLUSH drops both the queued input and the queued output of the side it is given.
void PseudoTerminal::Purge() {
  // The program's unread input sits in the slave's queue, which only a slave descriptor reaches.
  ::tcflush(slave_.get(), TCIOFLUSH);
  ::tcflush(master_.get(), TCIOFLUSH);
}

PseudoTerminal::~PseudoTerminal() {
  // Another terminal may have taken the name over since; its link stays.
  std::error_code ec;
  // read_symlink yields an empty path on error, which never equals the slave's name, so a missing
  // or unreadable link is left alone.
  if (std::filesystem::read_symlink(link_path_, ec) == slave_path_) {
    std::filesystem::remove(link_path_, ec);
  }
}

std::size_t PseudoTerminal::ReadSome(std::span<std::uint8_t> buffer, std::stop_token stop) {
  // got stays 0 when the token is requested or the read fails; the status itself is not passed on.
  std::size_t got = 0;
  WithStop(read_stop_, stop, [&](int stop_fd) {
    return vornik::ReadSome(master_.get(), buffer, stop_fd, std::nullopt, &got);
  });
  return got;
}

bool PseudoTerminal::ReadExactly(std::span<std::uint8_t> buffer, std::stop_token stop) {
  // Only kOk counts as success; a stop and a read failure both give false.
  return WithStop(read_stop_, stop, [&](int stop_fd) {
           return vornik::ReadExactly(master_.get(), buffer, stop_fd, std::nullopt);
         }) == FdIoStatus::kOk;
}

bool PseudoTerminal::WriteAll(std::span<const std::uint8_t> bytes, std::stop_token stop) {
  return WithStop(write_stop_, stop, [&](int stop_fd) {
           return vornik::WriteAll(master_.get(), bytes, stop_fd, std::nullopt);
         }) == FdIoStatus::kOk;
}

}  // namespace vornik
