/*
 * Pending tasks sit in a map keyed by (due time, id), so iteration yields earliest first and equal
 * times in scheduling order; a second map from id to due time lets Cancel rebuild that key, and
 * both maps change together.
 */
#include "driver/virtual_timers.h"

namespace vornik::driver {

VirtualTimers::Id VirtualTimers::Schedule(VirtualMs due, std::function<void()> task) {
  const Id id = next_id_++;
  queue_.emplace(std::pair(due, id), std::move(task));
  due_of_.emplace(id, due);
  return id;
}

void VirtualTimers::Cancel(Id id) {
  const auto it = due_of_.find(id);
  if (it == due_of_.end()) return;
  queue_.erase(std::pair(it->second, id));
  due_of_.erase(it);
}

void VirtualTimers::CancelAll() {
  queue_.clear();
  due_of_.clear();
}

std::optional<VirtualMs> VirtualTimers::NextDue() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.begin()->first.first;
}

// Each task is moved out and erased before it runs, so it may schedule or cancel others; the loop
// then rereads the front.
void VirtualTimers::RunDue(VirtualMs now) {
  while (!queue_.empty() && queue_.begin()->first.first <= now) {
    const auto first = queue_.begin();
    std::function<void()> task = std::move(first->second);
    due_of_.erase(first->first.second);
    queue_.erase(first);
    task();
  }
}

}  // namespace vornik::driver
