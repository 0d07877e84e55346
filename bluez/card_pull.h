#pragma once

#include <functional>
#include <optional>

#include "bluez/program_return.h"
#include "driver/driver.h"
#include "driver/driver_output.h"
#include "driver/virtual_clock.h"

namespace vornik::bluez {

// Pulls the card out in an order the program can follow. On the NT family the helper library first
// tells the program that has COM99 open to close it and to end (callbacks 2 and 1, which the
// program handles without a box), and the card goes once it has closed COM99, or after
// kCardPullWaitMs when it does not; without a registered program (the 9x family, or no program)
// the card goes at once, and the removal of COM99 ends a 9x program. The program that had COM99
// open comes back with the card (ProgramReturn). Single-threaded, on the core's thread.
class CardPull {
 public:
  // Everything passed in outlives the pull.
  CardPull(driver::Driver& core, driver::DriverOutput& output, driver::VirtualClock& clock,
           ProgramReturn& program_return);
  ~CardPull();
  CardPull(const CardPull&) = delete;
  CardPull& operator=(const CardPull&) = delete;

  // Begins a pull; `pull` takes the card out, now or on a later turn of the loop.
  void Begin(std::function<void()> pull);
  // Takes the card out now if a pull waits.
  void Finish();
  // Each turn of the driver's loop: the card goes once the program has closed COM99.
  void Turn();
  bool pending() const { return pull_ != nullptr; }

 private:
  driver::Driver& core_;
  driver::DriverOutput& output_;
  driver::VirtualClock& clock_;
  ProgramReturn& program_return_;
  std::function<void()> pull_;
  std::optional<driver::VirtualTimers::Id> give_up_;
};

// How long a pull waits for the program to close COM99.
inline constexpr driver::VirtualMs kCardPullWaitMs = 3000;

}  // namespace vornik::bluez
