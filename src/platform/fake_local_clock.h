#pragma once

#include "platform/local_clock.h"

namespace vornik {

// A clock that shows whatever the test set.
class FakeLocalClock final : public LocalClock {
 public:
  explicit FakeLocalClock(LocalDateTime now = {}) : now_(now) {}
  LocalDateTime Now() const override { return now_; }
  void Set(LocalDateTime now) { now_ = now; }

 private:
  LocalDateTime now_;
};

}  // namespace vornik
