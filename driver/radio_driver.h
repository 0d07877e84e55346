#pragma once

#include "driver/driver.h"

namespace vornik::driver {

// The driver core over a driver program's radio, as the program puts it together for its shell
// (DriverShell): the simulator's scripted radio with its timeline, or a real adapter's bridge.
// It owns the radio and whatever the radio needs; the shell owns it and feeds its core.
class RadioDriver {
 public:
  virtual ~RadioDriver() = default;

  virtual Driver& core() = 0;
};

}  // namespace vornik::driver
