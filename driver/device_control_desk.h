#pragma once

#include <cstdint>
#include <span>

#include "driver/driver_context.h"
#include "driver/port_bank.h"
#include "driver/port_record.h"
#include "driver/radio.h"
#include "platform/device_control.h"

namespace vornik::driver {

// The devices that take the driver's device-control requests: on the NT family the channel
// COM99 itself; on the 9x family the driver's device and its bus enumerator.
enum class DriverDevice { kChannel, kKolvoVxd, kSarnetVxd };

// Answers the driver's device-control requests: security mode, PIN, firmware version, local
// name, re-reading the port records, the port list (9x family), the port status and the start
// and end of a connection test. Unknown codes give ERROR_INVALID_FUNCTION, inputs of the wrong
// size ERROR_INVALID_PARAMETER; an output larger than the caller's capacity is cut where the
// request allows it (texts, the status table), else answered with ERROR_INSUFFICIENT_BUFFER (the
// port list). A failure armed for a request answers in its place.
class DeviceControlDesk {
 public:
  // Everything passed in outlives the desk.
  DeviceControlDesk(DriverContext& context, Radio& radio, PortBank& ports,
                    PortRecordSource& records, const bool& channel_open)
      : context_(context),
        radio_(radio),
        ports_(ports),
        records_(records),
        channel_open_(channel_open) {}

  DeviceControlReply Handle(DriverDevice device, std::uint32_t code,
                            std::span<const std::uint8_t> input, std::uint32_t capacity);

 private:
  DeviceControlReply PortList(std::uint32_t capacity) const;

  DriverContext& context_;
  Radio& radio_;
  PortBank& ports_;
  PortRecordSource& records_;
  const bool& channel_open_;
};

// The enumerator's one request: registering the event that signals new devices.
inline constexpr std::uint32_t kSarnetRegisterEvent = 0x222003;

}  // namespace vornik::driver
