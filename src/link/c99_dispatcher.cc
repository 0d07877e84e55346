/*
 * Decodes complete C99 messages into calls on C99Handlers. TlIncomingData switches on the header
 * opcode and passes on the whole message, the payload or fields read from it. HCI events go to
 * DispatchHciEvent, which sends Command Complete events on to DispatchCommandComplete. Each route
 * checks the length its fields need before reading them, and nothing is kept between calls.
 */
#include "link/c99_dispatcher.h"

#include <algorithm>
#include <string_view>

#include "link/c99_sender.h"

namespace vornik {
namespace {

constexpr std::uint8_t kHciInquiryComplete = 0x01;
constexpr std::uint8_t kHciInquiryResult = 0x02;
constexpr std::uint8_t kHciRemoteNameRequestComplete = 0x07;
constexpr std::uint8_t kHciCommandComplete = 0x0E;

constexpr std::uint16_t kHciReadLocalName = 0x0C14;
constexpr std::uint16_t kHciReadLocalSupportedFeatures = 0x1003;
constexpr std::uint16_t kHciReadBdAddr = 0x1009;
constexpr std::uint16_t kHciReadRevisionInformation = 0xFC0F;

constexpr std::size_t kInquiryResponseSize = 14;
constexpr std::uint8_t kLmpRoleSwitch = 0x20;

BD_ADDR AddressAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  BD_ADDR address;
  // Bytes are copied in the order they arrive, so the address keeps HCI's least-significant-first
  // order.
  std::copy_n(bytes.begin() + offset, address.size(), address.begin());
  return address;
}

// The text from `offset` up to its NUL or the end of `bytes`.
std::string_view TextAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  const auto rest = bytes.subspan(offset);
  // Without a NUL the view runs to the end of the span; with offset equal to the size it is empty.
  const auto end = std::find(rest.begin(), rest.end(), 0);
  return {reinterpret_cast<const char*>(rest.data()), static_cast<std::size_t>(end - rest.begin())};
}

// Command Complete: bytes 3–4 the completed command's HCI opcode (little-endian), byte 5 its
// status, return parameters from byte 6 on. Only successful commands act.
void DispatchCommandComplete(std::span<const std::uint8_t> event, C99Handlers& handlers) {
  constexpr std::size_t kReturnParameters = 6;
  if (event.size() < kReturnParameters || event[5] != 0) return;
  // For example, bytes 3–4 of 0x14, 0x0C give 0x0C14, Read_Local_Name.
  const auto hci_opcode = static_cast<std::uint16_t>(event[3] | (event[4] << 8));
  switch (hci_opcode) {
    case kHciReadLocalName:
      handlers.LocalNameReply(TextAt(event, kReturnParameters));
      break;
    case kHciReadLocalSupportedFeatures:
      // Only the first feature byte is tested, so one byte past the status is enough.
      if (event.size() > kReturnParameters) {
        handlers.SetRoleSwitchCapable((event[kReturnParameters] & kLmpRoleSwitch) != 0);
      }
      break;
    case kHciReadBdAddr:
      if (event.size() >= kReturnParameters + BD_ADDR{}.size()) {
        handlers.SetLocalAddress(AddressAt(event, kReturnParameters));
      }
      break;
    case kHciReadRevisionInformation:
      handlers.RevisionReply(TextAt(event, kReturnParameters));
      break;
    default:
      break;
  }
}

}  // namespace

void DispatchHciEvent(std::span<const std::uint8_t> event, C99Handlers& handlers) {
  if (event.empty()) return;
  switch (event[0]) {
    case kHciInquiryComplete:
      // Byte 2 of Inquiry Complete is its status.
      if (event.size() > 2) handlers.InquiryComplete(event[2]);
      break;
    case kHciInquiryResult:
      // The event must hold every response it announces: with byte 2 equal to 2, it needs at least
      // 3 + 2·14 = 31 bytes.
      if (event.size() > 2 && event.size() >= 3 + event[2] * kInquiryResponseSize) {
        handlers.InquiryResult(event);
      }
      break;
    case kHciRemoteNameRequestComplete:
      // A reply that cannot even hold its address counts as a failed request.
      if (event.size() <= 10) {
        handlers.RemoteNameRequest(std::nullopt);
      } else {
        // The status is at byte 2, the six address bytes at 3–8 and the name from byte 9 on; an
        // 11-byte event gives a name of at most two bytes.
        handlers.RemoteNameRequest(
            RemoteNameReply{event[2], AddressAt(event, 3), TextAt(event, 9)});
      }
      break;
    case kHciCommandComplete:
      DispatchCommandComplete(event, handlers);
      break;
    default:
      break;
  }
}

void TlIncomingData(C99Buffer message, C99Handlers& handlers) {
  const C99Header header = ReadC99Header(message.get());
  // The span covers the header and exactly the announced payload, so no route reads past the
  // buffer the framer allocated.
  const std::span<const std::uint8_t> whole(message.get(), kC99HeaderSize + header.length);
  const auto payload = whole.subspan(kC99HeaderSize);
  switch (header.opcode) {
    case C99OC_CONNECT_FAILED:
    case C99OC_L2CAP_CLOSED:
    case C99OC_L2CAP_CONNECTED:
    case C99OC_TEST_RESPONSE:
    case C99OC_RFCOMM_CONNECTED:
    case C99OC_RFCOMM_CLOSED:
      // Test messages are dropped while the test window is hidden.
      if (handlers.IsTestWindowVisible()) handlers.HandleTestMessage(whole);
      break;
    case C99OC_HCI_EVENT:
      DispatchHciEvent(payload, handlers);
      break;
    case C99OC_STACK_ACTIVITY:
      if (!payload.empty()) handlers.SetStackActivity(payload[0] != 0);
      break;
    case C99OC_STACK_STATE:
      // STACK_STATE is accepted only with exactly one payload byte, while STACK_ACTIVITY uses the
      // first byte of any non-empty payload; both set the same flag.
      if (payload.size() == 1) handlers.SetStackActivity(payload[0] != 0);
      break;
    case C99OC_PIN_REQUEST:
      if (payload.size() >= 6) handlers.RaisePinRequest(AddressAt(payload, 0));
      break;
    case C99OC_AUTHORIZATION_REQUEST:
      if (payload.size() >= 8) {
        // The address is in payload bytes 0–5, followed by a big-endian 16-bit value in bytes 6–7.
        handlers.RaiseAuthorizationRequest(AddressAt(payload, 0), ReadBe16(&payload[6]));
      }
      break;
    case C99OC_TEXT_MESSAGE:
      if (payload.size() >= 8)
        handlers.ShowDriverMessage(ReadBe16(&payload[0]), AddressAt(payload, 2));
      break;
    case C99OC_UUID_SUPPORT:
      if (IsHcrpSupportAnswer(payload)) handlers.SetHcrpSupported();
      break;
    case C99OC_SDP_SERVICE_FOUND:
    case C99OC_SDP_COMPLETE:
      handlers.DispatchResponse(whole);
      break;
    default:
      // The driver's error answers (1018–1021), its dongle text (1502) and everything unknown.
      break;
  }
}

}  // namespace vornik
