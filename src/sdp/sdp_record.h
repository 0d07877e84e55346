#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/bd_addr.h"
#include "sdp/uuid.h"

namespace vornik {

// The service types the driver reports; the low byte of its type field is kept, so a record may
// carry a type above kSdpTypeScn, which is treated like kSdpTypeUnknown except for being known.
inline constexpr std::uint8_t kSdpTypeUnknown = 0;
inline constexpr std::uint8_t kSdpTypeRfcomm = 1;
inline constexpr std::uint8_t kSdpTypeHcrp = 2;
inline constexpr std::uint8_t kSdpTypeObexPush = 3;
inline constexpr std::uint8_t kSdpTypeScn = 4;

// Bits of the supported formats of an OBEX Object Push service.
inline constexpr std::uint32_t kFormatVCard21 = 0x01;
inline constexpr std::uint32_t kFormatVCard30 = 0x02;
inline constexpr std::uint32_t kFormatVCal10 = 0x04;
inline constexpr std::uint32_t kFormatICal20 = 0x08;
inline constexpr std::uint32_t kFormatVNote = 0x10;
inline constexpr std::uint32_t kFormatVMessage = 0x20;

// What the driver reported about one service of a remote device, or what an installed port
// remembers of it. Texts are the program's ANSI texts. Which type-specific fields hold a value
// follows from `type`: scn for 1, 3 and 4; the HCRP fields for 2; supported_formats for 3. The
// others stay zero.
struct SDPRecord {
  std::uint32_t handle = 0;
  BD_ADDR address{};
  Uuid uuid{};
  std::uint16_t psm = 0;  // 0 for HCRP records
  std::string service_name;
  std::string service_description;
  std::string provider_name;
  std::uint8_t type = kSdpTypeUnknown;

  std::uint8_t scn = 0;
  std::uint16_t hcrp_data_psm = 0;
  std::uint16_t hcrp_control_psm = 0;
  std::uint16_t hcrp_notification_psm = 0;
  // Reported with an HCRP service; kept, shown nowhere.
  std::array<std::string, 3> hcrp_texts;
  std::uint32_t supported_formats = 0;

  bool operator==(const SDPRecord&) const = default;
};

// Whether two records describe the same service of a device: equal types, and equal SCNs (types
// 1 and 3) or equal HCRP PSMs (type 2). Records of any other type never compare equal. Address
// and UUID are not compared.
bool SameRecord(const SDPRecord& first, const SDPRecord& second);

}  // namespace vornik
