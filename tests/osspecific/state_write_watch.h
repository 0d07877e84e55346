#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/unique_fd.h"

namespace vornik {

// Counts the states written to one service's file since the watch began, so that a test sees a
// stop and a start even when the state ends where it began. A write renames a temporary file of
// its own name over the file, which the kernel reports at once. Both ends of each rename are
// watched: the kernel merges equal events in a row, and the temporary names keep them apart.
class StateWriteWatch {
 public:
  explicit StateWriteWatch(const std::filesystem::path& file)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(file.filename().string()) {
    ::inotify_add_watch(fd_.get(), file.parent_path().c_str(), IN_MOVED_FROM | IN_MOVED_TO);
  }
  bool ok() const { return fd_.valid(); }

  // The writes reported since the last call.
  int TakeWrites() {
    int writes = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t size = ::read(fd_.get(), buffer, sizeof buffer);
      if (size <= 0) return writes;
      for (ssize_t offset = 0; offset < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && name_ == event->name) ++writes;
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  UniqueFd fd_;
  std::string name_;
};

}  // namespace vornik
