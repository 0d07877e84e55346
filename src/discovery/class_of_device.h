#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vornik {

// A Class of Device in HCI byte order: b0 holds the minor class and the format bits, b2 the high
// service-class bits.
using ClassOfDeviceBytes = std::array<std::uint8_t, 3>;

// The three parts of a Class of Device.
struct ClassOfDeviceParts {
  std::uint32_t service_classes = 0;  // bits 13..23: 11 bits
  std::uint32_t major = 0;            // bits 8..12
  std::uint32_t minor = 0;            // bits 2..7

  bool operator==(const ClassOfDeviceParts&) const = default;
};

// Service-class bits that pick a device image.
inline constexpr std::uint32_t kServiceClassNetworking = 0x010;
inline constexpr std::uint32_t kServiceClassRendering = 0x020;

// Major classes.
inline constexpr std::uint32_t kMajorComputer = 1;
inline constexpr std::uint32_t kMajorPhone = 2;
inline constexpr std::uint32_t kMajorLan = 3;
inline constexpr std::uint32_t kMajorAudio = 4;
inline constexpr std::uint32_t kMajorPeripheral = 5;
inline constexpr std::uint32_t kMajorImaging = 6;

ClassOfDeviceParts SplitClassOfDevice(const ClassOfDeviceBytes& class_of_device);

// English display texts, after the Bluetooth assigned numbers.
std::string MajorClassName(std::uint32_t major);
// The names of the set service-class bits joined by ", "; empty when none is set.
std::string ServiceClassText(std::uint32_t service_classes);
std::string MinorClassText(std::uint32_t major, std::uint32_t minor);

// "12-01-0C": the bytes most significant first.
std::string ClassOfDeviceText(const ClassOfDeviceBytes& class_of_device);

}  // namespace vornik
