#pragma once

#include "driver/driver_context.h"

namespace vornik::driver {

// Whether the radio module is busy, as the driver reports it to the program: busy while the
// stack works on a connection of its own (a service query, a connection test, a virtual port
// connecting) or while a person forced it busy. Every change goes out as C99OC_STACK_ACTIVITY.
class StackActivity {
 public:
  explicit StackActivity(DriverContext& context) : context_(context) {}

  // One operation starts or ends occupying the radio; each Begin needs exactly one End.
  void Begin();
  void End();
  // Sets the forced state and reports the resulting state at once, changed or not.
  void Force(bool busy);
  // C99OC_STACK_STATE with the current state.
  void ReportState();
  // The program finished a search and waits for the module to be idle before it searches again:
  // reported at once when nothing keeps the stack busy, else by the End or Force that frees it.
  void SearchFinished();
  void Reset();

  bool Busy() const { return forced_ || operations_ > 0; }
  bool Forced() const { return forced_; }

 private:
  void ReportIfChanged(bool was_busy);

  DriverContext& context_;
  int operations_ = 0;
  bool forced_ = false;
};

}  // namespace vornik::driver
