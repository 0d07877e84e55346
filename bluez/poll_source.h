#pragma once

#include <poll.h>

#include <vector>

namespace vornik::bluez {

// Descriptors of a part of the radio that the driver's poll() loop serves beside the bus and its
// own: each turn the loop polls PollEntries() together with its own descriptors and hands every
// entry whose revents is not 0 back to Ready(), on the core's thread. The entries may change after
// any call into the radio or any Ready, so the loop asks for them anew each turn. An entry whose
// events are 0 still reports a hang-up or an error.
class PollSource {
 public:
  virtual std::vector<pollfd> PollEntries() const = 0;
  virtual void Ready(const pollfd& entry) = 0;

 protected:
  ~PollSource() = default;
};

}  // namespace vornik::bluez
