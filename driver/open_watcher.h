#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "platform/unique_fd.h"

namespace vornik::driver {

// Tells when applications open and close the program's side of a pseudo-terminal, through
// inotify on its slave device. The driver's own descriptor of the slave must be open before
// Watch, so that it is not counted. One open event per open() and one close event when the last
// descriptor of that open goes, so opens minus closes is the number of holders.
//
// Single-threaded; the owner polls fd() and calls ReadEvents when it is readable.
class OpenWatcher {
 public:
  struct Event {
    std::uint64_t key = 0;  // the owner's key of the watched terminal
    bool opened = false;    // else closed
  };

  OpenWatcher();
  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }

  // False when the watch cannot be set up.
  bool Watch(const std::filesystem::path& slave, std::uint64_t key);
  void Unwatch(std::uint64_t key);
  std::vector<Event> ReadEvents();

 private:
  UniqueFd fd_;
  std::map<int, std::uint64_t> keys_;  // watch descriptor → key
};

}  // namespace vornik::driver
