/*
 * Encodes the connection test's requests and decodes its replies. Every request goes through
 * MessageBuilder, which writes the opcode and a zero length, appends big-endian words, bytes and
 * addresses in field order, and patches the length last. ParseTestReply reads the opcode, then for
 * the connect replies the address and, where present, a 16-bit value.
 */
#include "ports/connection_test_messages.h"

#include <algorithm>

#include "link/c99_protocol.h"
#include "portrecord/tvcom_info.h"

namespace vornik {
namespace {

// Two words: the opcode at offsets 0–1, the payload length at 2–3.
constexpr std::size_t kHeaderSize = 4;

class MessageBuilder {
 public:
  // The zero length is a placeholder that Done overwrites.
  explicit MessageBuilder(std::uint16_t opcode) { Word(opcode); Word(0); }
  MessageBuilder& Byte(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  MessageBuilder& Word(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(value));
    return *this;
  }
  MessageBuilder& Address(const BD_ADDR& address) {
    bytes_.insert(bytes_.end(), address.begin(), address.end());
    return *this;
  }
  std::vector<std::uint8_t> Done() {
    // The length counts only the payload: L2capDisconnectMessage(0x0041) gives the opcode, 00 02,
    // 00 41.
    const std::size_t length = bytes_.size() - kHeaderSize;
    bytes_[2] = static_cast<std::uint8_t>(length >> 8);
    bytes_[3] = static_cast<std::uint8_t>(length);
    // Moves the bytes out, so Done ends the builder's use.
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Big-endian: bytes 0x12 0x34 give 0x1234. The caller must keep offset + 1 within the span.
std::uint16_t WordAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

}  // namespace

std::vector<std::uint8_t> RfcommConnectMessage(const TvCOMInfo& record, bool secure) {
  // The fields go out in exactly this order and width. The role-switch byte is a constant 1,
  // whatever the record's AllowRoleSwitch holds.
  return MessageBuilder(C99OC_RFCOMM_CONNECT)
      .Word(record.PSM)
      .Byte(record.SCN)
      .Address(record.BD_ADDR)
      .Word(0)  // packet type
      .Byte(record.PSRMode)
      .Byte(record.PSMode)
      .Word(0)  // clock offset
      .Byte(1)  // role switch
      .Byte(secure ? 1 : 0)
      .Done();
}

std::vector<std::uint8_t> L2capConnectMessage(const TvCOMInfo& record, std::uint16_t psm,
                                              bool secure) {
  // The same layout as the RFCOMM request without the SCN, with the role-switch byte fixed at 0.
  return MessageBuilder(C99OC_L2CAP_CONNECT)
      .Word(psm)
      .Address(record.BD_ADDR)
      .Word(0)  // packet type
      .Byte(record.PSRMode)
      .Byte(record.PSMode)
      .Word(0)  // clock offset
      .Byte(0)  // role switch
      .Byte(secure ? 1 : 0)
      .Done();
}

std::vector<std::uint8_t> L2capDisconnectMessage(std::uint16_t channel) {
  return MessageBuilder(C99OC_L2CAP_DISCONNECT).Word(channel).Done();
}

std::vector<std::uint8_t> RfcommDisconnectMessage() {
  return MessageBuilder(C99OC_RFCOMM_DISCONNECT).Done();
}

std::optional<TestReply> ParseTestReply(std::span<const std::uint8_t> message) {
  if (message.size() < kHeaderSize) return std::nullopt;
  TestReply reply;
  reply.opcode = WordAt(message, 0);
  const std::span<const std::uint8_t> payload = message.subspan(kHeaderSize);
  std::size_t needed = 0;
  switch (reply.opcode) {
    case C99OC_CONNECT_FAILED:
    case C99OC_L2CAP_CONNECTED:
      needed = 8;
      break;
    case C99OC_RFCOMM_CONNECTED:
      needed = 6;
      break;
    default:
      // Any other opcode comes back with only the opcode set, and its payload is not read.
      return reply;
  }
  // The payload's size is taken from the span, not from the header's length field.
  if (payload.size() < needed) return std::nullopt;
  // The address fills the first payload bytes. For the two 8-byte opcodes the value follows at
  // payload offset 6.
  std::copy_n(payload.begin(), reply.address.size(), reply.address.begin());
  if (needed == 8) reply.value = WordAt(payload, 6);
  return reply;
}

}  // namespace vornik
