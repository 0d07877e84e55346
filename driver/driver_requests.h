#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vornik::driver {

// The device-control requests the driver takes, with their codes.
inline constexpr std::uint32_t kStartSetup = 0x222003;
inline constexpr std::uint32_t kReadFirmwareVersion = 0x22200B;
inline constexpr std::uint32_t kGetSecurityMode = 0x222017;
inline constexpr std::uint32_t kSetSecurityMode = 0x22201B;
inline constexpr std::uint32_t kSetLocalName = 0x222023;
inline constexpr std::uint32_t kGetPortList = 0x222027;
inline constexpr std::uint32_t kRenumeratePorts = 0x22202B;
inline constexpr std::uint32_t kGetPin = 0x22202F;
inline constexpr std::uint32_t kSetPin = 0x222033;
inline constexpr std::uint32_t kInformOfStart = 0x222037;
inline constexpr std::uint32_t kInformOfEnd = 0x22203B;
inline constexpr std::uint32_t kGetVcomStatus = 0x22203F;

struct DriverRequest {
  std::string_view name;  // as the program's error boxes name it, without "DIOC_KOLVO_"
  std::uint32_t code;
};

inline constexpr std::array<DriverRequest, 12> kDriverRequests = {{
    {"START_SETUP", kStartSetup},
    {"READ_FIRMWARE_VESION", kReadFirmwareVersion},
    {"GET_SECURITY_MODE", kGetSecurityMode},
    {"SET_SECURITY_MODE", kSetSecurityMode},
    {"SET_LOCAL_NAME", kSetLocalName},
    {"GET_PORT_LIST", kGetPortList},
    {"RENUMERATE_PORTS", kRenumeratePorts},
    {"GET_PIN", kGetPin},
    {"SET_PIN", kSetPin},
    {"INFORM_OF_START", kInformOfStart},
    {"INFORM_OF_END", kInformOfEnd},
    {"GET_VCOM_STATUS", kGetVcomStatus},
}};

// Names of the two radio operations that can be made to fail like a request: the inquiry (its
// Inquiry Complete carries the HCI status) and the service query (its end carries the status).
inline constexpr std::string_view kFailInquiry = "INQUIRY";
inline constexpr std::string_view kFailServiceQuery = "SDP";

// The request's name for `fail`, with or without the "DIOC_KOLVO_" prefix, or a radio operation's
// name; the canonical name, or empty for anything else.
std::optional<std::string_view> FailableName(std::string_view word);
std::string_view RequestName(std::uint32_t code);

}  // namespace vornik::driver
