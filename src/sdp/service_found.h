#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/bd_addr.h"
#include "sdp/sdp_record.h"

namespace vornik {

class TextConverter;

// The device a C99OC_SDP_SERVICE_FOUND payload names; empty when the payload is too short to
// name one.
std::optional<BD_ADDR> ServiceFoundAddress(std::span<const std::uint8_t> payload);

// The record of a C99OC_SDP_SERVICE_FOUND payload: handle, address, UUID, PSM and type, the
// three texts (UTF-8 within their length fields, converted to ANSI, at most 766 bytes each) and
// the part of its type. Reading stays within the payload and within each text's length; a
// payload cut before the end of its fixed part, of a text or of its type's part yields nothing.
// Types above 4 keep no type-specific part.
std::optional<SDPRecord> ParseServiceFound(std::span<const std::uint8_t> payload,
                                           const TextConverter& converter);

// The status of a C99OC_SDP_COMPLETE payload and the device it names; empty when the payload is
// shorter than 12 bytes.
struct SdpCompletion {
  BD_ADDR address{};
  std::uint16_t status = 0;
};
std::optional<SdpCompletion> ParseSdpComplete(std::span<const std::uint8_t> payload);

// The German text of a failed query's status (status 0: no services).
std::string SdpStatusText(std::uint16_t status);

}  // namespace vornik
