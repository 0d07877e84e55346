#pragma once

#include <functional>
#include <set>

#include "driver/virtual_clock.h"

namespace vornik::bluez {

// Tasks that run on the core's clock once the current call has returned (at the same virtual
// time), so that a radio never answers from inside the call that asked; a reset drops those not
// run yet. Single-threaded.
class LaterTasks {
 public:
  // `clock` outlives the tasks.
  explicit LaterTasks(driver::VirtualClock& clock) : clock_(clock) {}
  ~LaterTasks() { CancelAll(); }
  LaterTasks(const LaterTasks&) = delete;
  LaterTasks& operator=(const LaterTasks&) = delete;

  void Post(std::function<void()> task);
  void CancelAll();

 private:
  driver::VirtualClock& clock_;
  std::set<driver::VirtualTimers::Id> pending_;
};

}  // namespace vornik::bluez
