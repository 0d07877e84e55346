#pragma once

#include <functional>
#include <memory>

namespace vornik {

// One descriptor served by the user-interface thread's loop: `on_ready` runs on that thread
// whenever the descriptor is readable, and also when it is writable while write interest is on.
// Destroying the watch stops it. User-interface thread only.
class FdWatch {
 public:
  virtual ~FdWatch() = default;
  virtual void SetWriteInterest(bool on) = 0;
};

// Makes watches on the loop that runs the program. The descriptor outlives its watch.
class FdWatchFactory {
 public:
  virtual ~FdWatchFactory() = default;
  virtual std::unique_ptr<FdWatch> Watch(int fd, std::function<void()> on_ready) = 0;
};

}  // namespace vornik
