#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "bluez/sdp_pdu.h"
#include "driver/radio.h"

namespace vornik::bluez {

// Statuses a query ends with when the device answered but not with its records; the program shows
// them as "unbekannter Fehler" with the number.
inline constexpr std::uint16_t kSdpStatusMalformedAnswer = 0x0301;  // broke the protocol
inline constexpr std::uint16_t kSdpStatusErrorAnswer = 0x0302;      // an SDP error response

// How a query ended: status 0 and the records, or a failure status and no records.
struct SdpQueryResult {
  std::uint16_t status = 0;
  std::vector<driver::ServiceRecord> records;
};

// Reads every service record of a device that uses L2CAP, with all its attributes, through
// ServiceSearchAttribute transactions, following the server's continuation states. Only the
// protocol: the caller carries each request to the device and each answer back. Single-threaded.
class SdpQuery {
 public:
  // Attribute bytes asked for per answer: an answer then fits the minimum L2CAP MTU of 672 bytes
  // that every SDP server accepts, with its header and the longest continuation state.
  static constexpr std::uint16_t kMaxAttributeBytesPerAnswer = 640;
  // The whole attribute lists may not grow beyond this, and only so many answers may continue
  // without a byte: a server that keeps continuing ends the query instead of holding it for ever.
  static constexpr std::size_t kMaxAttributeListsBytes = 0xFFFF;
  static constexpr int kMaxEmptyAnswers = 16;

  using Step = std::variant<std::vector<std::uint8_t>, SdpQueryResult>;

  // The first request PDU.
  std::vector<std::uint8_t> FirstRequest();
  // Takes the answer to the last request: the next request to send, or how the query ended.
  // Nothing may be taken after the end.
  Step Take(std::span<const std::uint8_t> answer);

 private:
  std::vector<std::uint8_t> Request();

  std::uint16_t transaction_ = 0;
  std::vector<std::uint8_t> continuation_;
  std::vector<std::uint8_t> attribute_lists_;
  int empty_answers_ = 0;
};

}  // namespace vornik::bluez
