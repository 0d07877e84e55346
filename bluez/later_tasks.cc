/*
 * Each task is a zero-delay timer on the core's clock whose id stays in pending_ until it fires,
 * so CancelAll cancels exactly the tasks not run yet.
 */
#include "bluez/later_tasks.h"

#include <memory>
#include <utility>

namespace vornik::bluez {

void LaterTasks::Post(std::function<void()> task) {
  auto id = std::make_shared<driver::VirtualTimers::Id>();
  *id = clock_.After(0, [this, id, task = std::move(task)] {
    pending_.erase(*id);
    task();
  });
  pending_.insert(*id);
}

void LaterTasks::CancelAll() {
  for (const driver::VirtualTimers::Id id : pending_) clock_.timers().Cancel(id);
  pending_.clear();
}

}  // namespace vornik::bluez
