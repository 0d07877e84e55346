/*
 * Watches the devices folder with inotify on a thread of its own, and calls back when an entry
 * named like the port is deleted or moved out. Start makes the folder, the inotify descriptor and
 * the watcher. The thread polls both inotify and a wakeup descriptor, which the destructor signals
 * so the thread can end.
 */
#include "shell/port_removal_watcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/private_files.h"

namespace vornik {

std::unique_ptr<PortRemovalWatcher> PortRemovalWatcher::Start(
    const std::filesystem::path& devices, std::string port_name,
    std::function<void(const std::string&)> on_removed) {
  CreatePrivateDirectories(devices);
  UniqueFd inotify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!inotify.valid() ||
      ::inotify_add_watch(inotify.get(), devices.c_str(), IN_DELETE | IN_MOVED_FROM) < 0) {
    return nullptr;
  }
  auto watcher = std::unique_ptr<PortRemovalWatcher>(
      new PortRemovalWatcher(std::move(inotify), std::move(port_name), std::move(on_removed)));
  if (!watcher->wake_.valid()) return nullptr;
  return watcher;
}

PortRemovalWatcher::PortRemovalWatcher(UniqueFd inotify, std::string port_name,
                                       std::function<void(const std::string&)> on_removed)
    : inotify_(std::move(inotify)),
      port_name_(std::move(port_name)),
      on_removed_(std::move(on_removed)),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

PortRemovalWatcher::~PortRemovalWatcher() {
  thread_.request_stop();
  wake_.Signal();
  // The stop is requested before the wakeup, so the woken loop sees it and ends; the join keeps
  // on_removed_ from running after destruction.
  thread_.join();
}

void PortRemovalWatcher::Run(const std::stop_token& stop) {
  alignas(inotify_event) char buffer[4096];
  while (!stop.stop_requested()) {
    pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if ((fds[1].revents & POLLIN) != 0) continue;
    // The descriptor is non-blocking: when nothing is pending, read returns -1 and the loop below
    // does not run.
    const ssize_t length = ::read(inotify_.get(), buffer, sizeof buffer);
    for (ssize_t offset = 0; offset < length && !stop.stop_requested();) {
      inotify_event event;
      // Copying the header out of the byte buffer avoids reading it through a misaligned pointer
      // for records after the first.
      std::memcpy(&event, buffer + offset, sizeof event);
      const char* name = buffer + offset + sizeof(inotify_event);
      if (event.len > 0 && port_name_ == name) on_removed_(port_name_);
      // Each record is its header followed by len name bytes, so the next record starts that far
      // on.
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
}

}  // namespace vornik
