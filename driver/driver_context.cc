/*
 * Seeds the adapter's name, security mode, PIN and class of device from the settings, and drops
 * everything sent to the program while the card is out.
 */
#include "driver/driver_context.h"

#include <utility>

namespace vornik::driver {

DriverContext::DriverContext(DriverSettings settings, DriverOutput& output)
    : settings_(std::move(settings)), output_(output) {
  adapter_.name = settings_.name;
  adapter_.security_mode = settings_.security_mode;
  adapter_.pin = settings_.pin;
  adapter_.class_of_device = settings_.class_of_device;
}

void DriverContext::Send(const C99Message& message) {
  if (adapter_.card_present) output_.ToProgram(message);
}

}  // namespace vornik::driver
