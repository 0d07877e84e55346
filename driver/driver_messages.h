#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "driver/radio.h"
#include "driver/radio_forms.h"

namespace vornik::driver {

// Whole C99 messages (header included) that the driver sends to the program. The program's own
// numbers are big-endian; HCI parameters inside events keep the HCI's little-endian order.

using C99Message = std::vector<std::uint8_t>;

// HCI event codes and the commands the controller knows.
inline constexpr std::uint8_t kEventInquiryComplete = 0x01;
inline constexpr std::uint8_t kEventInquiryResult = 0x02;
inline constexpr std::uint8_t kEventRemoteNameComplete = 0x07;
inline constexpr std::uint8_t kEventCommandComplete = 0x0E;
inline constexpr std::uint8_t kEventCommandStatus = 0x0F;

inline constexpr std::uint16_t kHciInquiry = 0x0401;
inline constexpr std::uint16_t kHciInquiryCancel = 0x0402;
inline constexpr std::uint16_t kHciRemoteNameRequest = 0x0419;
inline constexpr std::uint16_t kHciChangeLocalName = 0x0C13;
inline constexpr std::uint16_t kHciReadLocalName = 0x0C14;
inline constexpr std::uint16_t kHciReadClassOfDevice = 0x0C23;
inline constexpr std::uint16_t kHciWriteClassOfDevice = 0x0C24;
inline constexpr std::uint16_t kHciReadLocalFeatures = 0x1003;
inline constexpr std::uint16_t kHciReadBdAddr = 0x1009;
inline constexpr std::uint16_t kHciReadRevision = 0xFC0F;

// HCI status codes the controller and stack report.
inline constexpr std::uint8_t kHciSuccess = 0x00;
inline constexpr std::uint8_t kHciPageTimeout = 0x04;
inline constexpr std::uint8_t kHciAuthenticationFailure = 0x05;
inline constexpr std::uint8_t kHciPinMissing = 0x06;
inline constexpr std::uint8_t kHciCommandDisallowed = 0x0C;

// The longest name an HCI name field holds.
inline constexpr std::size_t kHciNameLength = 248;
// The longest text of a service-found text field: six of them with the fixed parts stay below the
// payload length the program refuses.
inline constexpr std::size_t kSdpTextLength = 640;

class ByteWriter;
// An HCI name field: the UTF-8 name, cut to kHciNameLength bytes on a character boundary and
// padded with zeros to its full length.
void NameField(ByteWriter& out, std::string_view name);

// A payload beyond what the program takes, or HCI parameters beyond 255 bytes, are cut so that
// every length announced matches the bytes that follow.
C99Message MakeMessage(std::uint16_t opcode, std::span<const std::uint8_t> payload);
C99Message HciEvent(std::uint8_t event_code, std::span<const std::uint8_t> parameters);

// Command Complete: one command packet allowed, the opcode, then `return_parameters`, which start
// with the status.
C99Message CommandComplete(std::uint16_t hci_opcode,
                           std::span<const std::uint8_t> return_parameters);
C99Message CommandStatus(std::uint8_t status, std::uint16_t hci_opcode);

// One Inquiry Result event; at most kMaxInquiryResponses devices.
inline constexpr std::size_t kMaxInquiryResponses = 18;  // 14 bytes each in 255 parameter bytes
C99Message InquiryResult(std::span<const FoundDevice> devices);
C99Message InquiryComplete(std::uint8_t status);
// The name is a NameField.
C99Message RemoteNameComplete(std::uint8_t status, const BD_ADDR& address, std::string_view name);

C99Message ServiceFound(const BD_ADDR& address, const ServiceRecord& service);
C99Message SdpComplete(const BD_ADDR& address, std::uint16_t status);

// 1008 PIN request, 1016 RFCOMM connected: the address alone.
C99Message AddressMessage(std::uint16_t opcode, const BD_ADDR& address);
// 1001 connect failed, 1003 L2CAP connected, 1009 authorization request: address and a value.
C99Message AddressValueMessage(std::uint16_t opcode, const BD_ADDR& address, std::uint16_t value);
// 1015: text number first, then the address.
C99Message TextMessage(std::uint16_t number, const BD_ADDR& address);
C99Message UuidSupport(bool supported, std::span<const std::uint8_t, 16> uuid);

}  // namespace vornik::driver
