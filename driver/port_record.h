#pragma once

#include <cstdint>
#include <string>
#include <optional>
#include <vector>

#include "driver/port_name.h"
#include "driver/radio_forms.h"

namespace vornik::driver {

// The values of a virtual port record that the driver acts on, named as the registry values.
struct PortRecordValues {
  driver::BD_ADDR BD_ADDR{};  // HCI byte order (the registry holds it most significant byte first)
  std::uint16_t PSM = 0;
  std::uint16_t PSM_Data = 0;
  std::uint16_t PSM_Control = 0;
  std::uint16_t PSM_Notification = 0;
  std::uint8_t SCN = 0;
  Uuid UUID{};
  std::uint32_t Security = 0;  // bit 0 authentication, bit 1 encryption
  bool LocalService = false;   // an own service: the port waits for remote devices
  std::string ServiceName;
  std::string DeviceDesc;
  std::string PORTNAME;

  bool operator==(const PortRecordValues&) const = default;
};

// Bits of a record's Security value.
inline constexpr std::uint32_t kRecordAuthentication = 0x01;
inline constexpr std::uint32_t kRecordEncryption = 0x02;

// One virtual port record as the driver reads it: the port it defines and its values.
struct PortRecord {
  PortName port;
  PortRecordValues info;

  bool operator==(const PortRecord&) const = default;
};

// Where the records come from: the registry in the simulator, a list in tests.
class PortRecordSource {
 public:
  virtual ~PortRecordSource() = default;
  // Empty when the records could not be read (a registry that others kept busy): the caller keeps
  // the ports it has.
  virtual std::optional<std::vector<PortRecord>> ReadPortRecords() = 0;
};

}  // namespace vornik::driver
