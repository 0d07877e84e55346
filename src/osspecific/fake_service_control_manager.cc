/*
 * Wraps the store's own service control manager so that a successful start or stop leaves the
 * service in a pending state for a scripted time before it reaches its end state. Query, Start and
 * Stop each lock, then settle the named service: an expired pending state is ended in the store.
 * Only then do they defer to the store manager. A successful start or stop then records a new
 * transition. The scripted times and the pending transitions sit behind one mutex, and time is
 * read only through `now_`.
 */
#include "osspecific/fake_service_control_manager.h"

#include <utility>

#include "platform/win_error.h"

namespace vornik {

FakeServiceControlManager::FakeServiceControlManager(const ServiceStateStore& store,
                                                     std::function<Milliseconds()> now)
    : store_(store), store_manager_(store), now_(std::move(now)) {}

void FakeServiceControlManager::SetStopTime(std::string_view name, Milliseconds time) {
  const std::lock_guard lock(mutex_);
  // A later call replaces the earlier time; it applies from the next stop on, not to a stop
  // already pending.
  stop_times_.insert_or_assign(std::string(name), time);
}

void FakeServiceControlManager::SetStartTime(std::string_view name, Milliseconds time) {
  const std::lock_guard lock(mutex_);
  start_times_.insert_or_assign(std::string(name), time);
}

// Takes no lock and does not settle, since it reads neither the scripted times nor the pending
// transitions.
std::uint32_t FakeServiceControlManager::Open(std::string_view name) const {
  return store_manager_.Open(name);
}

std::uint32_t FakeServiceControlManager::Query(std::string_view name, ServiceState* state) const {
  const std::lock_guard lock(mutex_);
  // Settling first means an expired pending state is already replaced by its end state when the
  // store manager reads it.
  Settle(name);
  return store_manager_.Query(name, state);
}

std::uint32_t FakeServiceControlManager::Start(std::string_view name) const {
  const std::lock_guard lock(mutex_);
  Settle(name);
  // The store manager judges the start against the settled state, so a stop-pending service whose
  // time has run out is seen as stopped here.
  const std::uint32_t error = store_manager_.Start(name);
  if (error == kErrorSuccess) {
    BeginPending(name, ServiceState::kStartPending, ServiceState::kRunning,
                 TimeOf(start_times_, name));
  }
  return error;
}

std::uint32_t FakeServiceControlManager::Stop(std::string_view name) const {
  const std::lock_guard lock(mutex_);
  Settle(name);
  const std::uint32_t error = store_manager_.Stop(name);
  if (error == kErrorSuccess) {
    BeginPending(name, ServiceState::kStopPending, ServiceState::kStopped,
                 TimeOf(stop_times_, name));
  }
  return error;
}

void FakeServiceControlManager::BeginPending(std::string_view name, ServiceState pending,
                                             ServiceState done, Milliseconds time) const {
  // Zero or negative time, including a service with no scripted time, leaves the state that the
  // store manager just set.
  if (time <= Milliseconds(0)) return;
  store_.Set(name, pending);
  // Example: now 1000 ms and time 300 ms give a due time of 1300; a call at 1299 still sees the
  // pending state, one at 1300 the end state. A new control replaces an older transition of the
  // same name.
  pending_.insert_or_assign(std::string(name), Transition{pending, done, now_() + time});
}

void FakeServiceControlManager::Settle(std::string_view name) const {
  const auto transition = pending_.find(name);
  // Called from Query, Start and Stop with `mutex_` already held.
  if (transition == pending_.end() || now_() < transition->second.due) return;
  ServiceState state{};
  // Only a state nobody else has changed meanwhile is the manager's to end.
  if (store_.Query(name, &state) == kErrorSuccess && state == transition->second.pending) {
    store_.Set(name, transition->second.done);
  }
  // The transition is dropped even when the state was left alone, so it is never tried again.
  pending_.erase(transition);
}

Milliseconds FakeServiceControlManager::TimeOf(
    const std::map<std::string, Milliseconds, std::less<>>& times, std::string_view name) const {
  const auto time = times.find(name);
  // An unscripted service gets 0, which BeginPending treats as completing at once.
  return time == times.end() ? Milliseconds(0) : time->second;
}

}  // namespace vornik
