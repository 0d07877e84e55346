#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace vornik::bluez {

// PDU identifiers of the transactions the client uses.
inline constexpr std::uint8_t kSdpErrorResponse = 0x01;
inline constexpr std::uint8_t kSdpServiceSearchAttributeRequest = 0x06;
inline constexpr std::uint8_t kSdpServiceSearchAttributeResponse = 0x07;

// A server's continuation state is at most 16 bytes; it is handed back unread.
inline constexpr std::size_t kMaxContinuationState = 16;

// What one ServiceSearchAttributeRequest asks for.
struct AttributeSearch {
  std::uint16_t transaction = 0;
  std::uint16_t search_uuid16 = 0;         // every record that names this UUID anywhere
  std::uint16_t max_attribute_bytes = 0;   // at most this many attribute bytes per answer
  std::span<const std::uint8_t> continuation;  // empty on the first request
};

// The request PDU, asking for every attribute (the range 0x0000 to 0xFFFF).
std::vector<std::uint8_t> ServiceSearchAttributeRequest(const AttributeSearch& search);

// One piece of the attribute lists and the state that asks for the next piece (empty: the last).
struct AttributeListsPiece {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> continuation;
};
// The server refused the request with this SDP error code.
struct SdpErrorAnswer {
  std::uint16_t code = 0;
};
using SdpAnswer = std::variant<AttributeListsPiece, SdpErrorAnswer>;

// Reads the answer to `request`: a ServiceSearchAttributeResponse or an error response with the
// request's transaction ID. Empty when the PDU is anything else or its lengths disagree.
std::optional<SdpAnswer> ParseServiceSearchAttributeAnswer(std::span<const std::uint8_t> pdu,
                                                           const AttributeSearch& request);

}  // namespace vornik::bluez
