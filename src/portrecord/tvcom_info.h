#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/bd_addr.h"
#include "sdp/uuid.h"

namespace vornik {

// One virtual port in memory: what the driver needs to connect the port to a remote service
// (client port) or to offer it as an own service (server port), and the texts the tables show.
// A plain record that owns its texts; the tables own their records. Texts are the program's ANSI
// texts.
struct TvCOMInfo {
  std::uint16_t PSM = 0;  // 3 for RFCOMM
  std::uint16_t PSM_Data = 0;
  std::uint16_t PSM_Control = 0;
  std::uint16_t PSM_Notification = 0;
  std::uint8_t SCN = 0;
  std::uint16_t ID_PSM = 0;
  Uuid UUID{};  // most significant byte first
  std::string ServiceName;
  std::string ProviderName;
  std::string ServiceDescription;
  ::vornik::BD_ADDR BD_ADDR{};  // HCI byte order; all 0xFF for an own service
  std::array<std::uint8_t, 3> ClassOfDevice{};
  std::uint8_t PSPMode = 0;
  std::uint8_t PSRMode = 0;
  std::uint8_t PSMode = 0;
  std::uint16_t PType = 0;
  bool LocalService = false;
  std::uint32_t Security = 0;  // bit 0 authentication, bit 1 encryption
  std::uint8_t AllowRoleSwitch = 1;
  std::string DeviceDesc;
  std::string TimeStamp;
  std::string PORTNAME;
  std::uint8_t DontSendRPN = 0;
  std::uint32_t MinConnectionDuration = 0;  // milliseconds

  // Every field back to its starting value, except DeviceDesc, TimeStamp and PORTNAME: callers
  // that need those set them themselves.
  void Reset();

  bool operator==(const TvCOMInfo&) const = default;
};

}  // namespace vornik
