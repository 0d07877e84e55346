#pragma once

#include <cstdint>

#include "discovery/class_of_device.h"
#include "sdp/uuid.h"

namespace vornik {

// Indexes into the main window's class-of-device image list and state image list.

// The image of a device by its Class of Device; 10 for an unknown or all-zero class.
int DeviceIcon(const ClassOfDeviceBytes& class_of_device);
// The image of a service by its UUID; 10 for any service without an image of its own.
int ServiceIcon(const Uuid& uuid);
// The state image of a connection state (its low 4 bits); -1 for none.
int StateImage(std::uint32_t connection_state);
// The state image shown in a blinking state's dark phase.
inline constexpr int kBlinkDarkImage = 2;

}  // namespace vornik
