/*
 * Turns inotify open and close notifications on watched slave devices into keyed events: Watch
 * maps each watch descriptor to the owner's key, ReadEvents drains the nonblocking inotify
 * descriptor, and Unwatch removes every watch of a key.
 */
#include "driver/open_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace vornik::driver {

OpenWatcher::OpenWatcher() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

bool OpenWatcher::Watch(const std::filesystem::path& slave, std::uint64_t key) {
  const int wd = ::inotify_add_watch(fd_.get(), slave.c_str(), IN_OPEN | IN_CLOSE);
  if (wd < 0) return false;
  keys_[wd] = key;
  return true;
}

void OpenWatcher::Unwatch(std::uint64_t key) {
  for (auto it = keys_.begin(); it != keys_.end();) {
    if (it->second == key) {
      ::inotify_rm_watch(fd_.get(), it->first);
      it = keys_.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<OpenWatcher::Event> OpenWatcher::ReadEvents() {
  std::vector<Event> events;
  alignas(inotify_event) std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t got = ::read(fd_.get(), buffer.data(), buffer.size());
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      // Each record is the fixed header plus len bytes of name, so the next record starts there.
      at += static_cast<ssize_t>(sizeof event + event.len);
      const auto key = keys_.find(event.wd);
      // Records for watches no longer in the map, such as those Unwatch removed, are skipped.
      if (key == keys_.end()) continue;
      if ((event.mask & IN_OPEN) != 0) events.push_back({key->second, true});
      if ((event.mask & IN_CLOSE) != 0) events.push_back({key->second, false});
    }
  }
  return events;
}

}  // namespace vornik::driver
