#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace vornik::driver {

using VirtualMs = std::uint64_t;  // milliseconds of the driver's virtual clock

// Tasks due at points of virtual time. Nothing runs by itself: the owner moves the clock with
// RunDue, which runs every task due by then in order of due time (equal times in the order they
// were scheduled). A task may schedule and cancel others; one scheduled for a time already passed
// runs in the same RunDue. Single-threaded.
class VirtualTimers {
 public:
  using Id = std::uint64_t;  // never 0 and never reused

  Id Schedule(VirtualMs due, std::function<void()> task);
  // Cancelling an unknown, finished or cancelled task does nothing.
  void Cancel(Id id);
  void CancelAll();

  std::optional<VirtualMs> NextDue() const;
  void RunDue(VirtualMs now);

 private:
  std::map<std::pair<VirtualMs, Id>, std::function<void()>> queue_;
  std::map<Id, VirtualMs> due_of_;
  Id next_id_ = 1;
};

}  // namespace vornik::driver
