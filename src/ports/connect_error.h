#pragma once

#include <cstdint>

#include "ui/ui_services.h"

namespace vornik {

// The box that explains why the driver could not open a test connection: the Bluetooth HCI's
// error codes below 256, the driver's own from 256 up, and the number of any other.
MessageBoxSpec ConnectErrorBox(std::uint16_t code);

}  // namespace vornik
