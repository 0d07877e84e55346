/*
 * Builds the one SDP request the client sends and reads the answer to it, with every multi-byte
 * field in big-endian order. The request carries the caller's transaction ID, UUID, byte limit and
 * continuation state. The parser takes the same AttributeSearch, so it can reject an answer with
 * another transaction ID or with more attribute bytes than were asked for.
 */
#include "bluez/sdp_pdu.h"

namespace vornik::bluez {
namespace {

constexpr std::size_t kPduHeaderSize = 5;  // PDU ID, transaction ID, parameter length

// Appends the high byte first, the order SDP uses for its 16-bit fields.
void PutBe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// The caller must make sure offset + 1 lies inside bytes, because nothing is bounds-checked here.
std::uint16_t Be16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

}  // namespace

std::vector<std::uint8_t> ServiceSearchAttributeRequest(const AttributeSearch& search) {
  std::vector<std::uint8_t> pdu = {kSdpServiceSearchAttributeRequest};
  PutBe16(pdu, search.transaction);
  PutBe16(pdu, 0);  // the parameter length, filled in below
  // The search pattern: a sequence of one 16-bit UUID.
  pdu.insert(pdu.end(), {0x35, 0x03, 0x19});
  PutBe16(pdu, search.search_uuid16);
  PutBe16(pdu, search.max_attribute_bytes);
  // The attribute IDs: a sequence of one 32-bit range, 0x0000 to 0xFFFF.
  pdu.insert(pdu.end(), {0x35, 0x05, 0x0A, 0x00, 0x00, 0xFF, 0xFF});
  // The continuation state is preceded by its length in one byte. With an empty state that byte is
  // 0 and the request ends there.
  pdu.push_back(static_cast<std::uint8_t>(search.continuation.size()));
  pdu.insert(pdu.end(), search.continuation.begin(), search.continuation.end());
  // With an empty continuation the PDU is 20 bytes long, so the parameter length written here is
  // 15.
  const auto parameters = static_cast<std::uint16_t>(pdu.size() - kPduHeaderSize);
  pdu[3] = static_cast<std::uint8_t>(parameters >> 8);
  pdu[4] = static_cast<std::uint8_t>(parameters);
  return pdu;
}

std::optional<SdpAnswer> ParseServiceSearchAttributeAnswer(std::span<const std::uint8_t> pdu,
                                                           const AttributeSearch& request) {
  if (pdu.size() < kPduHeaderSize) return std::nullopt;
  if (Be16(pdu, 1) != request.transaction) return std::nullopt;
  // The declared parameter length must equal the bytes actually received, so both trailing and
  // missing bytes reject the PDU.
  if (Be16(pdu, 3) != pdu.size() - kPduHeaderSize) return std::nullopt;
  const auto parameters = pdu.subspan(kPduHeaderSize);

  if (pdu[0] == kSdpErrorResponse) {
    if (parameters.size() < 2) return std::nullopt;
    return SdpErrorAnswer{Be16(parameters, 0)};
  }
  if (pdu[0] != kSdpServiceSearchAttributeResponse || parameters.size() < 3) return std::nullopt;
  const std::uint16_t count = Be16(parameters, 0);
  // The parameters are a 2-byte count, that many attribute bytes, a 1-byte state length and then
  // the state. For example, count 10 with a state length of 2 needs exactly 15 parameter bytes.
  if (count > request.max_attribute_bytes || parameters.size() < 2u + count + 1u) {
    return std::nullopt;
  }
  const std::size_t state_length = parameters[2 + count];
  if (state_length > kMaxContinuationState || parameters.size() != 2u + count + 1u + state_length) {
    return std::nullopt;
  }
  AttributeListsPiece piece;
  piece.bytes.assign(parameters.begin() + 2, parameters.begin() + 2 + count);
  const auto state = parameters.subspan(2 + count + 1);
  piece.continuation.assign(state.begin(), state.end());
  return piece;
}

}  // namespace vornik::bluez
