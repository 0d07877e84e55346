/*
 * Maps Class of Device bytes, service UUIDs and connection states to indexes in the main window's
 * image lists. Each function checks its cases in a fixed order, and the first match wins.
 */
#include "discovery/device_images.h"

#include "discovery/device_info.h"

namespace vornik {

int DeviceIcon(const ClassOfDeviceBytes& class_of_device) {
  const ClassOfDeviceParts parts = SplitClassOfDevice(class_of_device);
  // This test comes first, so a networking device of the LAN major class gets image 1 before any
  // later check.
  if ((parts.service_classes & kServiceClassNetworking) != 0 && parts.major == kMajorLan) return 1;
  if ((parts.service_classes & kServiceClassRendering) != 0 &&
      (parts.major == kMajorPeripheral || parts.major == kMajorImaging)) {
    return 2;
  }
  if (parts.major == kMajorComputer) {
    switch (parts.minor) {
      case 1: return 3;
      case 3: return 4;
      case 2: return 5;
      default: return 6;
    }
  }
  if (parts.major == kMajorPhone) return parts.minor == 4 ? 8 : 7;
  if (parts.major == kMajorAudio) return 9;
  return 10;
}

int ServiceIcon(const Uuid& uuid) {
  // The printer test runs before the 16-bit UUID switch, so it decides even for a UUID that the
  // switch also lists.
  if (IsPrinterService(uuid)) return 17;
  switch (Uuid16Of(uuid)) {
    case 0x1101: return 11;
    case 0x1102: return 12;
    case 0x1103: return 13;
    case 0x1108: return 14;
    case 0x1111: return 15;
    case 0x1112: return 9;
    default: break;
  }
  return uuid == OwnIdServiceUUID ? 18 : 10;
}

int StateImage(std::uint32_t connection_state) {
  // Masking drops the blink bit, so 0x10001 gives the same image as 1. Inactive (5) and unlisted
  // states give -1.
  switch (connection_state & kConnectionStateMask) {
    case kConnectionNone: return 2;
    case kConnectionOpening: return 3;
    case kConnectionConnected: return 1;
    case kConnectionClosing:
    case kConnectionWaiting: return 0;
    default: return -1;
  }
}

}  // namespace vornik
