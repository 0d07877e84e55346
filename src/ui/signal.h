#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vornik {

// Ends one connection to a Signal when destroyed. Outliving the signal is harmless: cancelling
// then does nothing. Move-only.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Cancel(); }

  void Cancel() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }

 private:
  std::function<void()> cancel_;
};

// How a model tells its views that its state changed. Slots run synchronously in the order of
// connecting. A slot may connect or cancel slots, and may destroy the model that owns the signal,
// while the signal runs: a slot cancelled during a run is not called afterwards.
// User-interface thread only.
template <typename... Args>
class Signal {
 public:
  using Slot = std::function<void(Args...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  [[nodiscard]] Subscription Connect(Slot slot) {
    const int id = slots_->next_id++;
    slots_->entries.emplace(id, std::move(slot));
    return Subscription([weak = std::weak_ptr<Slots>(slots_), id] {
      if (const auto alive = weak.lock()) alive->entries.erase(id);
    });
  }

  void Emit(Args... args) const {
    const std::shared_ptr<Slots> keep = slots_;
    std::vector<int> ids;
    ids.reserve(keep->entries.size());
    for (const auto& entry : keep->entries) ids.push_back(entry.first);
    for (const int id : ids) {
      const auto it = keep->entries.find(id);
      if (it == keep->entries.end()) continue;
      const Slot slot = it->second;
      slot(args...);
    }
  }

 private:
  struct Slots {
    std::map<int, Slot> entries;
    int next_id = 0;
  };
  std::shared_ptr<Slots> slots_ = std::make_shared<Slots>();
};

// Calls an event handler through a copy, so that a handler that destroys the object holding it
// (a dialog freed by its own button) does not destroy the function while it runs. The caller must
// not touch the object afterwards.
template <typename... Params, typename... Args>
void Fire(const std::function<void(Params...)>& handler, Args&&... args) {
  if (!handler) return;
  const std::function<void(Params...)> copy = handler;
  copy(std::forward<Args>(args)...);
}

}  // namespace vornik
