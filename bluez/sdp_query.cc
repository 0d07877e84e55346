/*
 * Drives one SDP attribute query as a state machine. FirstRequest resets the state and yields the
 * first PDU. Each answer passed to Take then yields either the next request, carrying the server's
 * continuation state, or the end of the query. Attribute bytes from every answer are joined and
 * parsed as one data element only after the last answer arrives.
 */
#include "bluez/sdp_query.h"

#include "bluez/sdp_data_element.h"
#include "bluez/sdp_record_reader.h"

namespace vornik::bluez {
namespace {

constexpr std::uint16_t kL2capUuid16 = 0x0100;

SdpQueryResult Failure(std::uint16_t status) { return SdpQueryResult{status, {}}; }

}  // namespace

std::vector<std::uint8_t> SdpQuery::FirstRequest() {
  continuation_.clear();
  attribute_lists_.clear();
  // This reset lets the same object start a new query.
  empty_answers_ = 0;
  return Request();
}

std::vector<std::uint8_t> SdpQuery::Request() {
  // Each request gets a new transaction ID that wraps after 0xFFFF, and Take checks the answer
  // against this same value.
  ++transaction_;
  return ServiceSearchAttributeRequest(
      {transaction_, kL2capUuid16, kMaxAttributeBytesPerAnswer, continuation_});
}

SdpQuery::Step SdpQuery::Take(std::span<const std::uint8_t> answer) {
  const std::optional<SdpAnswer> parsed = ParseServiceSearchAttributeAnswer(
      answer, {transaction_, kL2capUuid16, kMaxAttributeBytesPerAnswer, continuation_});
  if (!parsed) return Failure(kSdpStatusMalformedAnswer);
  if (std::holds_alternative<SdpErrorAnswer>(*parsed)) return Failure(kSdpStatusErrorAnswer);

  const auto& piece = std::get<AttributeListsPiece>(*parsed);
  // Only empty pieces are counted, and the counter is never lowered within a query, so the 17th
  // empty answer fails it.
  if (piece.bytes.empty() && ++empty_answers_ > kMaxEmptyAnswers) {
    return Failure(kSdpStatusMalformedAnswer);
  }
  if (attribute_lists_.size() + piece.bytes.size() > kMaxAttributeListsBytes) {
    return Failure(kSdpStatusMalformedAnswer);
  }
  attribute_lists_.insert(attribute_lists_.end(), piece.bytes.begin(), piece.bytes.end());
  if (!piece.continuation.empty()) {
    continuation_ = piece.continuation;
    return Request();
  }

  const std::optional<DataElement> lists = ParseDataElement(attribute_lists_);
  if (!lists) return Failure(kSdpStatusMalformedAnswer);
  std::optional<std::vector<driver::ServiceRecord>> records = ReadServiceRecords(*lists);
  if (!records) return Failure(kSdpStatusMalformedAnswer);
  return SdpQueryResult{0, std::move(*records)};
}

}  // namespace vornik::bluez
