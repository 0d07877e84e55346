#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/bd_addr.h"
#include "sdp/uuid.h"

namespace vornik {

// The path segment of a device: "dev_00_02_EE_51_C4_A1" for the address 00-02-EE-51-C4-A1.
std::string DeviceSegment(const BD_ADDR& address);

// A UUID in its full text form, upper case: "00001101-0000-1000-8000-00805F9B34FB".
std::string UuidFullText(const Uuid& uuid);

// The 24 bits of a Class of Device, from its bytes in HCI order (least significant first).
std::uint32_t ClassOfDeviceValue(const std::array<std::uint8_t, 3>& bytes);

// Whether `port` may be a path segment and a port name of the program: COMn or LPTn with a
// number of 1 to 3 digits.
bool IsPortSegment(std::string_view port);

}  // namespace vornik
