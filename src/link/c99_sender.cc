/*
 * Builds C99 driver messages in a fixed 256-byte buffer and writes each one to the channel slot.
 * MessageBuilder starts every message with the opcode and a zero length placeholder, both
 * big-endian. Callers chain appends onto it, and Finish patches in the payload length. HciCommand
 * puts the HCI opcode and parameter count in front of HCI parameters. The free helpers compute
 * inquiry length units and Class of Device bytes, and check the HCRP support answer.
 */
#include "link/c99_sender.h"

#include <algorithm>

#include "link/async_comm.h"
#include "link/c99_protocol.h"

namespace vornik {
namespace {

// Size of every builder's buffer. Byte and Bytes do not check it, so each message built here must
// stay within it.
constexpr std::size_t kMaxMessage = 256;

// Builds a message in place: header, then the payload bytes appended by the caller. Callers
// never append more than kMaxMessage bytes in all.
class MessageBuilder {
 public:
  explicit MessageBuilder(std::uint16_t opcode) {
    Be16(opcode);
    Be16(0);
  }
  MessageBuilder& Byte(std::uint8_t value) {
    bytes_[size_++] = value;
    return *this;
  }
  MessageBuilder& Be16(std::uint16_t value) {
    return Byte(static_cast<std::uint8_t>(value >> 8)).Byte(static_cast<std::uint8_t>(value));
  }
  MessageBuilder& Bytes(std::span<const std::uint8_t> values) {
    std::copy(values.begin(), values.end(), bytes_.begin() + size_);
    size_ += values.size();
    return *this;
  }
  // The finished message, with the payload length in its header.
  std::span<const std::uint8_t> Finish() {
    // The length counts the bytes after the header: 9 for SendInquiry (2+2+3+1+1). The span points
    // into bytes_, so the builder must live until the write ends; a temporary in the same full
    // expression as TlWrite does.
    WriteBe16(bytes_.data() + 2, static_cast<std::uint16_t>(size_ - kC99HeaderSize));
    return std::span(bytes_).first(size_);
  }

 private:
  std::array<std::uint8_t, kMaxMessage> bytes_;
  std::size_t size_ = 0;
};

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// HCI pass-through: HCI opcode and parameter count in front of the parameters, both big-endian.
MessageBuilder HciCommand(std::uint16_t hci_opcode, std::uint16_t parameter_count) {
  MessageBuilder message(C99OC_HCI_COMMAND);
  // parameter_count is not derived from what follows, so each caller must pass the exact number of
  // bytes it appends.
  message.Be16(hci_opcode).Be16(parameter_count);
  return message;
}

constexpr std::uint16_t kHciInquiry = 0x0401;
constexpr std::uint16_t kHciRemoteNameRequest = 0x0419;
constexpr std::uint16_t kHciChangeLocalName = 0x0C13;

}  // namespace

// Keeps a reference to the slot, not to the pointer, so a channel opened after construction is
// used.
C99Sender::C99Sender(const std::unique_ptr<TAsyncComm>& channel) : channel_(channel) {}

void C99Sender::TlWrite(std::span<const std::uint8_t> message) const {
  if (channel_) channel_->WriteData(message);
}

void C99Sender::SendHciCommand(std::uint16_t hci_opcode) const {
  TlWrite(HciCommand(hci_opcode, 0).Finish());
}

void C99Sender::SendChangeLocalName(std::string_view utf8_name) const {
  // Room for the name: the buffer minus the header, the four bytes of HCI opcode and count, and
  // the NUL appended below.
  constexpr std::size_t kMaxName = kMaxMessage - kC99HeaderSize - 4 - 1;
  // find gives npos when there is no NUL, so min falls back to kMaxName. "abc\0def" sends "abc".
  const auto name = AsBytes(utf8_name.substr(0, std::min(utf8_name.find('\0'), kMaxName)));
  TlWrite(HciCommand(kHciChangeLocalName, static_cast<std::uint16_t>(name.size() + 1))
              .Bytes(name)
              .Byte(0)
              .Finish());
}

void C99Sender::SendInquiry() const {
  constexpr std::array<std::uint8_t, 3> kGeneralInquiryLap = {0x33, 0x8B, 0x9E};
  TlWrite(HciCommand(kHciInquiry, 5)
              .Bytes(kGeneralInquiryLap)
              .Byte(InquiryLength(inquiry_duration_))
              .Byte(0)
              .Finish());
}

void C99Sender::SendRemoteNameRequest(const BD_ADDR& address,
                                      std::uint8_t page_scan_repetition_mode,
                                      std::uint8_t page_scan_mode) const {
  TlWrite(HciCommand(kHciRemoteNameRequest, 10)
              .Bytes(address)
              .Byte(page_scan_repetition_mode)
              .Byte(page_scan_mode)
              .Be16(0)  // no valid clock offset
              .Finish());
}

void C99Sender::SendSearchFinished() const { SendEmpty(C99OC_SEARCH_FINISHED); }

void C99Sender::SendQueryHcrp() const {
  TlWrite(MessageBuilder(C99OC_QUERY_UUID).Bytes(kHcrpUuid).Finish());
}

void C99Sender::SendStartup() const { SendEmpty(C99OC_STARTUP); }

void C99Sender::SendPinReply(bool accept, const BD_ADDR& address, std::string_view pin) const {
  // Zero-filled, so a declined request sends only zeros. At most 16 bytes are copied, so the last
  // byte always stays 0.
  std::array<std::uint8_t, 17> pin_field{};
  if (accept) {
    const auto typed = AsBytes(pin.substr(0, 16));
    std::copy(typed.begin(), typed.end(), pin_field.begin());
  }
  TlWrite(MessageBuilder(C99OC_PIN_REPLY)
              .Byte(accept ? 1 : 0)
              .Bytes(address)
              .Bytes(pin_field)
              .Finish());
}

void C99Sender::SendAuthorizationReply(const BD_ADDR& address, bool accept, bool always,
                                       std::uint16_t value) const {
  TlWrite(MessageBuilder(C99OC_AUTHORIZATION_REPLY)
              .Bytes(address)
              .Byte(accept ? 1 : 0)
              .Byte(accept && always ? 1 : 0)
              .Be16(value)
              .Finish());
}

std::array<std::uint8_t, 3> C99Sender::WriteClassOfDevice(std::uint32_t major, std::uint32_t minor,
                                                          std::uint32_t services) const {
  const auto cod = ClassOfDevice(major, minor, services);
  TlWrite(MessageBuilder(C99OC_WRITE_COD).Bytes(cod).Finish());
  return cod;
}

void C99Sender::SendEmpty(std::uint16_t opcode) const { TlWrite(MessageBuilder(opcode).Finish()); }

std::uint8_t InquiryLength(std::uint8_t seconds) {
  // The length is seconds / 1.28 rounded toward zero, taken with a factor a hair below 25/32
  // (the extended-precision reciprocal of the double 1.28), so an exact multiple of 32 s falls
  // one unit short: 32 s gives 24, not 25. Integer arithmetic gives the same on every platform.
  const unsigned scaled = seconds * 25u;
  unsigned length = scaled / 32;
  // The seconds test stops 0 from wrapping below zero. 10 s: 250 / 32 = 7 remainder 26, so 7. 32
  // s: 800 / 32 = 25 remainder 0, so 24.
  if (seconds != 0 && scaled % 32 == 0) --length;
  // A result of 0 is raised to 1, so 0 s and 1 s (25 / 32 = 0) both give 1.
  return static_cast<std::uint8_t>(std::max(length, 1u));
}

std::array<std::uint8_t, 3> ClassOfDevice(std::uint32_t major, std::uint32_t minor,
                                          std::uint32_t services) {
  // An oversized part spills into its neighbour. Major 1, minor 3, no services: 0x100 | 0x0C =
  // 0x10C, sent as 0x0C, 0x01, 0x00. Bits above 23 are dropped.
  const std::uint32_t value = (services << 13) | (major << 8) | (minor << 2);
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16)};
}

bool IsHcrpSupportAnswer(std::span<const std::uint8_t> payload) {
  // The size test comes first so that payload[0] and the comparison after it stay within the
  // payload.
  return payload.size() == 1 + kHcrpUuid.size() && payload[0] != 0 &&
         std::equal(kHcrpUuid.begin(), kHcrpUuid.end(), payload.begin() + 1);
}

}  // namespace vornik
