#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/bd_addr.h"
#include "platform/device_control.h"
#include "ui/ui_services.h"

namespace vornik {

// Device-control request codes of the driver.
enum DriverIoControlCode : std::uint32_t {
  START_SETUP = 0x222003,
  READ_FIRMWARE_VESION = 0x22200B,
  DIOC_KOLVO_GET_SECURITY_MODE = 0x222017,
  DIOC_KOLVO_SET_SECURITY_MODE = 0x22201B,
  SET_LOCAL_NAME = 0x222023,
  GET_PORT_LIST = 0x222027,
  RENUMERATE_PORTS = 0x22202B,
  DIOC_KOLVO_GET_PIN = 0x22202F,
  DIOC_KOLVO_SET_PIN = 0x222033,
  INFORM_OF_START = 0x222037,
  INFORM_OF_END = 0x22203B,
  GET_VCOM_STATUS = 0x22203F,
};

// Devices that take the driver's requests: on Windows NT the channel's own port; on Windows 9x
// the driver's device and its bus enumerator.
inline constexpr std::string_view kChannelDevice = "COM99";
inline constexpr std::string_view kKolvoDevice = "kolvo.vxd";
inline constexpr std::string_view kSarnetDevice = "sarnet.vxd";

// The handle that `\\.\NAME` gives for device-control requests: the device's socket below `root`.
DeviceControlClient OpenDriverDevice(const std::filesystem::path& root, std::string_view name);

// Security mode bits of DIOC_KOLVO_GET/SET_SECURITY_MODE.
enum SecurityModeBit : std::uint32_t {
  kSecurityAuthentication = 0x01,
  kSecurityEncryption = 0x02,
  kSecurityAuthorization = 0x04,
  kSecurityNotDiscoverable = 0x08,
  kSecurityNotConnectable = 0x10,
};

// The driver's device-control requests on the driver handle. A failed request shows the box
// "Fehler bei DeviceIoControl (für NAME) setzen", caption "Fehler bei DeviceIoControl", error
// icon, and reports failure; GET_VCOM_STATUS and GET_PORT_LIST fail silently (their callers have
// their own ways). A closed handle fails every request. Texts are the driver's UTF-8; converting
// them is the caller's.
//
// Only on the user-interface thread; each request waits for the driver's answer.
class DriverInterface {
 public:
  // `ui` outlives the object. The handle starts closed.
  explicit DriverInterface(UiServices& ui);

  void Open(DeviceControlClient driver) { driver_ = std::move(driver); }
  void Close() { driver_.reset(); }
  bool IsOpen() const { return driver_.has_value(); }
  // The handle, for requests of the OS layer; null when closed.
  const DeviceControlClient* Handle() const { return driver_ ? &*driver_ : nullptr; }

  // Failure ends the program (the caller's part) after the box.
  bool StartSetup();
  // The revision text of the returned length, at most 255 bytes, up to a NUL.
  std::optional<std::string> ReadFirmwareVersion();
  std::optional<std::uint32_t> GetSecurityMode();
  bool SetSecurityMode(std::uint32_t mode);
  // The UTF-8 PIN: at most 16 bytes, up to its NUL.
  std::optional<std::string> GetPin();
  // Sends the 17-byte PIN field: at most the first 16 bytes of `utf8_pin`, the rest zero.
  bool SetPin(std::string_view utf8_pin);
  bool SetLocalName(std::string_view utf8_name);
  bool RenumeratePorts();
  // The system's port names, ","-separated, at most `size` - 1 bytes, up to a NUL.
  std::optional<std::string> GetPortList(std::uint32_t size);
  // The raw port status table (at most 4096 bytes); no box.
  std::optional<std::vector<std::uint8_t>> GetVcomStatus();
  bool InformOfStart(const BD_ADDR& address);
  bool InformOfEnd();

 private:
  // Sends the request; on failure shows the box naming `name` when `name` is not empty.
  std::optional<std::vector<std::uint8_t>> Request(std::uint32_t code, std::string_view name,
                                                   std::span<const std::uint8_t> input,
                                                   std::uint32_t output_capacity);

  UiServices& ui_;
  std::optional<DeviceControlClient> driver_;
};

}  // namespace vornik
