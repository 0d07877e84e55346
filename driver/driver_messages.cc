/*
 * Builds C99 messages byte by byte with ByteWriter. Every builder ends in MakeMessage, which puts
 * a big-endian opcode and payload length in front of the payload. HCI events nest an event code
 * and a one-byte parameter length inside a C99OC_HCI_EVENT payload, and within them HCI opcodes
 * and clock offsets are little-endian. Texts are cut on UTF-8 character boundaries, so a cut never
 * splits a character.
 */
#include "driver/driver_messages.h"

#include <algorithm>

#include "driver/byte_writer.h"
#include "driver/c99_wire.h"
#include "driver/utf8_prefix.h"

namespace vornik::driver {
namespace {

// SDP text field: big-endian length, then the UTF-8 text and its NUL; an empty text is the
// length 0 alone. A remote device's text is cut to kSdpTextLength bytes.
void TextField(ByteWriter& out, std::string_view text) {
  // For example, "abc" becomes 00 04 'a' 'b' 'c' 00; the length counts the NUL.
  const std::string_view kept = Utf8Prefix(text, kSdpTextLength);
  // A text that is cut down to nothing is also written as the lone length 0.
  if (kept.empty()) {
    out.Be16(0);
    return;
  }
  out.Be16(static_cast<std::uint16_t>(kept.size() + 1)).Text(kept).Byte(0);
}

// The largest payload and HCI parameter length their length fields announce and the program
// takes.
constexpr std::size_t kMaxPayload = kC99RefusedLength - 1;
constexpr std::size_t kMaxHciParameters = 255;

}  // namespace

void NameField(ByteWriter& out, std::string_view name) {
  const std::string_view kept = Utf8Prefix(name, kHciNameLength);
  // The name is padded with zeros to kHciNameLength bytes; a name that fills the field ends
  // without a zero.
  out.Text(kept).Zeros(kHciNameLength - kept.size());
}

C99Message MakeMessage(std::uint16_t opcode, std::span<const std::uint8_t> payload) {
  // Builders stay below the limit by what they put in; the cut only keeps the framing whole
  // should one ever not.
  const auto kept = payload.first(std::min(payload.size(), kMaxPayload));
  ByteWriter out;
  // Because kMaxPayload lies below kC99RefusedLength, the length written here is never one the
  // program refuses.
  out.Be16(opcode).Be16(static_cast<std::uint16_t>(kept.size())).Bytes(kept);
  return out.Take();
}

C99Message HciEvent(std::uint8_t event_code, std::span<const std::uint8_t> parameters) {
  // The HCI parameter length is a single byte, so parameters past 255 bytes are dropped.
  const auto kept = parameters.first(std::min(parameters.size(), kMaxHciParameters));
  ByteWriter event;
  event.Byte(event_code).Byte(static_cast<std::uint8_t>(kept.size())).Bytes(kept);
  return MakeMessage(C99OC_HCI_EVENT, event.bytes());
}

C99Message CommandComplete(std::uint16_t hci_opcode,
                           std::span<const std::uint8_t> return_parameters) {
  ByteWriter parameters;
  parameters.Byte(1).Le16(hci_opcode).Bytes(return_parameters);
  return HciEvent(kEventCommandComplete, parameters.bytes());
}

C99Message CommandStatus(std::uint8_t status, std::uint16_t hci_opcode) {
  ByteWriter parameters;
  parameters.Byte(status).Byte(1).Le16(hci_opcode);
  return HciEvent(kEventCommandStatus, parameters.bytes());
}

C99Message InquiryResult(std::span<const FoundDevice> devices) {
  ByteWriter parameters;
  // The device count takes one byte, and each device follows in the order given.
  parameters.Byte(static_cast<std::uint8_t>(devices.size()));
  for (const FoundDevice& device : devices) {
    parameters.Bytes(device.address)
        .Byte(device.page_scan_repetition_mode)
        .Byte(device.page_scan_period_mode)
        .Byte(device.page_scan_mode)
        .Bytes(device.class_of_device)
        .Le16(device.clock_offset);
  }
  return HciEvent(kEventInquiryResult, parameters.bytes());
}

C99Message InquiryComplete(std::uint8_t status) {
  const std::uint8_t parameters[] = {status};
  return HciEvent(kEventInquiryComplete, parameters);
}

C99Message RemoteNameComplete(std::uint8_t status, const BD_ADDR& address, std::string_view name) {
  ByteWriter parameters;
  parameters.Byte(status).Bytes(address);
  NameField(parameters, name);
  return HciEvent(kEventRemoteNameComplete, parameters.bytes());
}

C99Message ServiceFound(const BD_ADDR& address, const ServiceRecord& service) {
  ByteWriter payload;
  const bool hcrp = service.type == kServiceTypeHcrp;
  // For HCRP the PSM field is written as 0; that service's own PSMs follow after the text fields.
  payload.Be32(service.handle)
      .Bytes(address)
      .Bytes(service.uuid)
      .Be16(hcrp ? 0 : service.psm)
      .Be16(service.type);
  TextField(payload, service.name);
  TextField(payload, service.description);
  TextField(payload, service.provider);
  // Only these types add a tail; any other type ends after the provider text.
  switch (service.type) {
    case kServiceTypeRfcomm:
    case kServiceTypeScn:
      payload.Byte(service.scn);
      break;
    case kServiceTypeHcrp:
      payload.Be16(service.data_psm).Be16(service.control_psm).Be16(service.notification_psm);
      for (const std::string& text : service.hcrp_texts) TextField(payload, text);
      break;
    case kServiceTypeObexPush:
      payload.Byte(service.scn).Be32(service.formats);
      break;
    default:
      break;
  }
  return MakeMessage(C99OC_SDP_SERVICE_FOUND, payload.bytes());
}

C99Message SdpComplete(const BD_ADDR& address, std::uint16_t status) {
  ByteWriter payload;
  // Has the same leading layout as ServiceFound: four bytes where ServiceFound puts the handle,
  // then the address.
  payload.Zeros(4).Bytes(address).Be16(status);
  return MakeMessage(C99OC_SDP_COMPLETE, payload.bytes());
}

C99Message AddressMessage(std::uint16_t opcode, const BD_ADDR& address) {
  // The address alone is the payload.
  return MakeMessage(opcode, address);
}

C99Message AddressValueMessage(std::uint16_t opcode, const BD_ADDR& address, std::uint16_t value) {
  ByteWriter payload;
  payload.Bytes(address).Be16(value);
  return MakeMessage(opcode, payload.bytes());
}

C99Message TextMessage(std::uint16_t number, const BD_ADDR& address) {
  ByteWriter payload;
  payload.Be16(number).Bytes(address);
  return MakeMessage(C99OC_TEXT_MESSAGE, payload.bytes());
}

C99Message UuidSupport(bool supported, std::span<const std::uint8_t, 16> uuid) {
  ByteWriter payload;
  payload.Byte(supported ? 1 : 0).Bytes(uuid);
  return MakeMessage(C99OC_UUID_SUPPORT, payload.bytes());
}

}  // namespace vornik::driver
