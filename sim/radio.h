#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "sim/radio_forms.h"
#include "sim/virtual_timers.h"

namespace vornik::sim {

// A remote device as an inquiry finds it: what the Inquiry Result event carries.
struct FoundDevice {
  BD_ADDR address{};                              // HCI byte order
  std::uint8_t page_scan_repetition_mode = 1;
  std::uint8_t page_scan_period_mode = 0;
  std::uint8_t page_scan_mode = 0;
  std::array<std::uint8_t, 3> class_of_device{};  // least significant byte first
  std::uint16_t clock_offset = 0;
};

// What the adapter's own controller tells about itself.
struct LocalRadio {
  BD_ADDR address{};
  std::array<std::uint8_t, 8> features{};  // LMP feature bytes
  std::string revision;                    // answer of the vendor revision command
  std::string firmware;                    // firmware version, as the adapter reports it
};

// How the radio answers the driver core. Calls come on the core's thread, after the request
// that caused them has returned.
class RadioListener {
 public:
  // Devices that answered the running inquiry together; each device once per inquiry.
  virtual void DevicesFound(std::span<const FoundDevice> devices) = 0;
  // The inquiry ran its full length; not called after CancelInquiry.
  virtual void InquiryEnded() = 0;
  // The end of a remote name request: `status` is an HCI status, `name` UTF-8 and empty unless
  // the status is success.
  virtual void NameResolved(const BD_ADDR& address, std::uint8_t status,
                            const std::string& name) = 0;

 protected:
  ~RadioListener() = default;
};

// The radio under the driver core: the scripted one of the simulator, or a bridge to a real
// adapter. The core keeps the protocol (HCI events, limits, failures asked for by tests); the
// radio only knows its own facts and finds devices and their names.
class Radio {
 public:
  virtual ~Radio() = default;

  virtual const LocalRadio& Local() const = 0;

  // Answers go to `listener`, which outlives the radio.
  virtual void Attach(RadioListener& listener) = 0;

  // Searches for `duration` ms of the core's clock; at most one inquiry runs at a time.
  virtual void StartInquiry(VirtualMs duration) = 0;
  // Ends the running inquiry without InquiryEnded; harmless when none runs.
  virtual void CancelInquiry() = 0;
  // Asks a device for its name; several requests may run at once.
  virtual void RequestName(const BD_ADDR& address) = 0;
  // Drops the running inquiry and every pending name request, without answers.
  virtual void Reset() = 0;
};

}  // namespace vornik::sim
