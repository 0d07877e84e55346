#pragma once

#include <cstdint>
#include <string>

#include "discovery/class_of_device.h"
#include "link/bd_addr.h"
#include "sdp/service.h"

namespace vornik {

class TreeNode;

// The most characters of a device name that the program keeps.
inline constexpr std::size_t kMaxDeviceName = 248;

// Connection states, in the low 4 bits of a device's connection state.
inline constexpr std::uint32_t kConnectionNone = 0;
inline constexpr std::uint32_t kConnectionOpening = 1;
inline constexpr std::uint32_t kConnectionConnected = 2;
inline constexpr std::uint32_t kConnectionClosing = 3;
inline constexpr std::uint32_t kConnectionWaiting = 4;
inline constexpr std::uint32_t kConnectionInactive = 5;
inline constexpr std::uint32_t kConnectionStateMask = 0x0F;
// The state image blinks.
inline constexpr std::uint32_t kConnectionBlinks = 0x10000;

// One known remote device. Also used as a plain value: the search cycle fills one from an
// inquiry result and hands it to the environment, which copies it. A copy takes every field
// except the services and the node, which start empty.
//
// User-interface thread only.
struct TDeviceInfo {
  TDeviceInfo() = default;
  TDeviceInfo(const TDeviceInfo& other);
  TDeviceInfo& operator=(const TDeviceInfo& other);
  TDeviceInfo(TDeviceInfo&&) = default;
  TDeviceInfo& operator=(TDeviceInfo&&) = default;

  BD_ADDR address{};  // HCI byte order; the key of the environment
  std::uint8_t page_scan_repetition_mode = 0;
  std::uint8_t page_scan_period_mode = 0;
  std::uint8_t page_scan_mode = 0;
  ClassOfDeviceBytes class_of_device{};  // all zero when not known
  std::string name;                      // ANSI, at most kMaxDeviceName; empty: not known
  std::uint8_t seen = 0;
  std::uint32_t not_found_count = 0;  // completed inquiries since the device was last reported
  ServiceList services;                 // owned, in the order of the last query
  TreeNode* node = nullptr;           // not owned
  std::uint32_t connection_state = kConnectionNone;
  std::uint8_t blink_phase = 0;
};

// The PSM of the device's first service (in list order) of our own identification service; 0
// when it has none or there is no device.
std::uint16_t IdPsmOf(const TDeviceInfo* device);

}  // namespace vornik
