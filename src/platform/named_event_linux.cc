#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "platform/errno_error.h"
#include "platform/named_event.h"
#include "platform/private_files.h"
#include "platform/root_dir.h"
#include "platform/shared_name.h"
#include "platform/win_error.h"

namespace vornik {
namespace {

std::unique_ptr<NamedEvent> Fail(std::uint32_t* error, std::uint32_t code) {
  if (error != nullptr) *error = code;
  return nullptr;
}

bool IsFifo(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

std::unique_ptr<NamedEvent> NamedEvent::Create(const std::filesystem::path& root,
                                               std::string_view name, std::uint32_t* error) {
  if (!IsValidSharedName(name)) return Fail(error, kErrorInvalidParameter);
  const std::filesystem::path path = RunPath(root, name);
  const std::error_code ec = CreatePrivateDirectories(path.parent_path());
  if (ec) return Fail(error, WinErrorFromErrno(ec.value()));
  if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
    return Fail(error, WinErrorFromErrno(errno));
  }
  UniqueFd reader(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (!reader.valid()) {
    return Fail(error, errno == ELOOP ? kErrorInvalidHandle : WinErrorFromErrno(errno));
  }
  if (!IsFifo(reader.get())) return Fail(error, kErrorInvalidHandle);
  // With a reader open, opening the write end cannot block or fail with ENXIO.
  UniqueFd writer(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (!writer.valid()) return Fail(error, WinErrorFromErrno(errno));
  std::unique_ptr<NamedEvent> event(new NamedEvent(std::move(reader), std::move(writer)));
  if (!event->cancel_.valid()) return Fail(error, kErrorNotEnoughMemory);
  if (error != nullptr) *error = kErrorSuccess;
  return event;
}

bool NamedEvent::Signal(const std::filesystem::path& root, std::string_view name) {
  if (!IsValidSharedName(name)) return false;
  // ENXIO: no waiting side has the FIFO open.
  const UniqueFd fd(
      ::open(RunPath(root, name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid() || !IsFifo(fd.get())) return false;
  const std::uint8_t byte = 1;
  // A full FIFO holds plenty of unread signals already: the event is set either way.
  return ::write(fd.get(), &byte, 1) == 1 || errno == EAGAIN;
}

NamedEvent::NamedEvent(UniqueFd reader, UniqueFd writer)
    : reader_(std::move(reader)), writer_(std::move(writer)) {}

NamedEvent::WaitResult NamedEvent::Wait() {
  for (;;) {
    pollfd fds[2] = {{reader_.get(), POLLIN, 0}, {cancel_.fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return WaitResult::kFailed;
    }
    if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0) return WaitResult::kFailed;
    // Take every pending signal: together they set the event once.
    bool signaled = false;
    std::array<std::uint8_t, 64> bytes{};
    while (::read(reader_.get(), bytes.data(), bytes.size()) > 0) signaled = true;
    if (signaled) return WaitResult::kSignaled;
    if ((fds[1].revents & POLLIN) != 0) return WaitResult::kCancelled;
    // Otherwise another process waiting on the same name took the signal first.
  }
}

}  // namespace vornik
