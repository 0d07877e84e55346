#pragma once

#include "platform/time_stamp.h"

namespace vornik {

// Where "now" comes from for texts that show the wall-clock time; tests inject a fixed clock.
// Any thread.
class LocalClock {
 public:
  virtual ~LocalClock() = default;
  virtual LocalDateTime Now() const = 0;
};

// The system's local time.
class SystemLocalClock final : public LocalClock {
 public:
  LocalDateTime Now() const override;
};

}  // namespace vornik
