#pragma once

#include <deque>
#include <functional>
#include <future>
#include <mutex>

#include "platform/device_control.h"
#include "platform/wakeup_fd.h"

namespace vornik::driver {

// Hands device-control requests from the servers' threads to the driver shell's loop thread, so
// that the driver core stays single-threaded: Call blocks its thread until the loop ran the call.
//
// Thread rules: Call from any thread but the loop's; fd, RunPending and Close on the loop thread.
// After Close, pending and later calls return ERROR_GEN_FAILURE at once, so that a server's thread
// never waits for a loop that is gone.
class CrossThreadCalls {
 public:
  using Call = std::function<DeviceControlReply()>;

  bool valid() const { return wake_.valid(); }
  // Readable while calls wait.
  int fd() const { return wake_.fd(); }

  DeviceControlReply Run(Call call);
  void RunPending();
  void Close();

 private:
  struct Pending {
    Call call;
    std::promise<DeviceControlReply> reply;
  };

  std::mutex mutex_;
  std::deque<Pending> pending_;
  bool closed_ = false;
  WakeupFd wake_;
};

}  // namespace vornik::driver
