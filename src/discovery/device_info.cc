/*
 * Copies a device record without its services and tree node, and finds the identification-service
 * PSM among a device's service records.
 */
#include "discovery/device_info.h"

namespace vornik {

TDeviceInfo::TDeviceInfo(const TDeviceInfo& other)
    : address(other.address),
      page_scan_repetition_mode(other.page_scan_repetition_mode),
      page_scan_period_mode(other.page_scan_period_mode),
      page_scan_mode(other.page_scan_mode),
      class_of_device(other.class_of_device),
      name(other.name),
      seen(other.seen),
      not_found_count(other.not_found_count),
      connection_state(other.connection_state),
      blink_phase(other.blink_phase) {}

TDeviceInfo& TDeviceInfo::operator=(const TDeviceInfo& other) {
  // This copy-constructs a temporary and move-assigns it, so assignment also leaves the services
  // empty and the node null.
  if (this != &other) *this = TDeviceInfo(other);
  return *this;
}

std::uint16_t IdPsmOf(const TDeviceInfo* device) {
  if (device == nullptr) return 0;
  // Services with no record are skipped. The scan stops at the first record matching
  // OwnIdServiceUUID.
  for (const auto& service : device->services) {
    const SDPRecord* record = service->Record();
    if (record != nullptr && record->uuid == OwnIdServiceUUID) return record->psm;
  }
  return 0;
}

}  // namespace vornik
