#pragma once

#include <poll.h>

#include <optional>
#include <vector>

namespace vornik::driver {

// Descriptors that a driver program's radio needs served beside the shell's own (a bus
// connection, sockets to remote devices), each with its handler, in the shell's one poll() loop.
// Every call comes on the loop's thread.
class PollSource {
 public:
  virtual ~PollSource() = default;

  // Before each wait: appends the descriptors to watch, each with the events it wants. A source
  // may first handle what has arrived meanwhile (a bus connection its queued messages).
  virtual void AddEntries(std::vector<pollfd>& entries) = 0;
  // The longest the loop may wait, in real ms, asked right after AddEntries; empty: no deadline
  // of the source's own.
  virtual std::optional<int> WaitLimitMs() const = 0;
  // `entry`, one that AddEntries appended for this wait, reported events.
  virtual void Ready(const pollfd& entry) = 0;
};

}  // namespace vornik::driver
