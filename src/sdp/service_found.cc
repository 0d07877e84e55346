/*
 * Decodes the driver's SDP payloads: the service record of a "service found" message, the address
 * and status of a completion, and German texts for failed statuses. A PayloadReader walks each
 * record field by field, big-endian, and converts its three to six length-prefixed texts from
 * UTF-8 to ANSI. A single failed read marks the whole record missing.
 */
#include "sdp/service_found.h"

#include <algorithm>
#include <cstdio>

#include "link/text_converter.h"
#include "platform/codepage.h"

namespace vornik {
namespace {

// The ANSI form of a service text takes a buffer of 768 bytes whose last two are NUL.
constexpr std::size_t kTextLimit = 767;

// Reads big-endian fields off the front of a payload; once a read would pass the end, every
// further read fails and the reader stays failed.
class PayloadReader {
 public:
  explicit PayloadReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Ok() const { return ok_; }

  std::span<const std::uint8_t> Take(std::size_t count) {
    // A failed reader returns an empty span even for a count of 0, so reads after a failure never
    // resume.
    if (!ok_ || count > bytes_.size()) {
      ok_ = false;
      return {};
    }
    const std::span<const std::uint8_t> taken = bytes_.first(count);
    bytes_ = bytes_.subspan(count);
    return taken;
  }
  std::uint8_t U8() {
    const auto bytes = Take(1);
    return bytes.empty() ? 0 : bytes[0];
  }
  std::uint16_t U16() {
    const auto bytes = Take(2);
    return bytes.empty() ? 0 : static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
  }
  std::uint32_t U32() {
    const std::uint32_t high = U16();
    return (high << 16) | U16();
  }
  template <std::size_t N>
  std::array<std::uint8_t, N> Array() {
    std::array<std::uint8_t, N> value{};
    const auto bytes = Take(N);
    std::copy(bytes.begin(), bytes.end(), value.begin());
    return value;
  }
  // A text field: a 16-bit length, then that many bytes of UTF-8, NUL-terminated within them.
  std::string Text(const TextConverter& converter) {
    // When the length read fails it yields 0 and Take(0) still fails, so a cut length field marks
    // the record missing. A length of 0 gives an empty text without failing.
    const auto bytes = Take(U16());
    if (bytes.empty()) return {};
    return converter.UTF8_to_Str(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kTextLimit);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool ok_ = true;
};

// The address follows the four-byte handle, as ParseServiceFound reads it.
constexpr std::size_t kAddressOffset = 4;

}  // namespace

std::optional<BD_ADDR> ServiceFoundAddress(std::span<const std::uint8_t> payload) {
  if (payload.size() < kAddressOffset + 6) return std::nullopt;
  BD_ADDR address{};
  std::copy_n(payload.begin() + kAddressOffset, 6, address.begin());
  return address;
}

std::optional<SDPRecord> ParseServiceFound(std::span<const std::uint8_t> payload,
                                           const TextConverter& converter) {
  PayloadReader reader(payload);
  SDPRecord record;
  // Fixed part: handle at bytes 0-3, address 4-9, UUID 10-25, PSM 26-27 and type 28-29; the texts
  // follow from byte 30.
  record.handle = reader.U32();
  record.address = reader.Array<6>();
  record.uuid = reader.Array<16>();
  record.psm = reader.U16();
  record.type = static_cast<std::uint8_t>(reader.U16());
  record.service_name = reader.Text(converter);
  record.service_description = reader.Text(converter);
  record.provider_name = reader.Text(converter);
  switch (record.type) {
    case kSdpTypeRfcomm:
    case kSdpTypeScn: record.scn = reader.U8(); break;
    case kSdpTypeHcrp:
      // An HCRP record keeps no PSM of its own; its three channels come in the PSM fields below.
      record.psm = 0;
      record.hcrp_data_psm = reader.U16();
      record.hcrp_control_psm = reader.U16();
      record.hcrp_notification_psm = reader.U16();
      for (std::string& text : record.hcrp_texts) text = reader.Text(converter);
      break;
    case kSdpTypeObexPush:
      record.scn = reader.U8();
      record.supported_formats = reader.U32();
      break;
    default: break;
  }
  // Reads past a failure leave zeros and empty texts, so the record is only checked once, here.
  if (!reader.Ok()) return std::nullopt;
  return record;
}

std::optional<SdpCompletion> ParseSdpComplete(std::span<const std::uint8_t> payload) {
  if (payload.size() < 12) return std::nullopt;
  SdpCompletion completion;
  std::copy_n(payload.begin() + 4, 6, completion.address.begin());
  // Bytes 4-9 hold the address and 10-11 the status, high byte first.
  completion.status = static_cast<std::uint16_t>((payload[10] << 8) | payload[11]);
  return completion;
}

std::string SdpStatusText(std::uint16_t status) {
  switch (status) {
    case 0: return Ansi("Das abgefragte Gerät bietet keine Dienste an.");
    case 4:
    case 34: return Ansi("Gerät nicht gefunden");
    case 5:
    case 257:
    case 260: return "Authentifizierung fehlgeschlagen";
    case 6: return "PIN fehlt";
    case 8:
    case 16:
    case 259:
    case 512: return "Timeout (Gegenstelle reagiert nicht)";
    case 12: return Ansi("Modul aktiv, später nochmal probieren");
    case 24: return "Gegenstelle hat Kopplungsversuch abgelehnt.";
    case 33:
      return Ansi("Role Switch nicht möglich") +
             "remote L2CAP hat die Verbindung nicht angenommen.";
    case 256: return "remote L2CAP hat die Verbindung nicht angenommen.";
    case 1024: return "internal (Registrierungsfehler)";
    default: break;
  }
  char hex[8];
  // At least two upper-case digits: status 7 gives "unbekannter Fehler (0x07)" and 300 gives
  // "(0x12C)"; eight bytes hold the four digits of any 16-bit value.
  std::snprintf(hex, sizeof hex, "%.2X", status);
  return "unbekannter Fehler (0x" + std::string(hex) + ")";
}

}  // namespace vornik
