#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/bd_addr.h"

namespace vornik {

struct TvCOMInfo;

// The C99 messages of the connection test, header included (opcode and payload length, 16 bits
// each, big-endian; 16-bit values big-endian; addresses in HCI byte order).

// C99OC_RFCOMM_CONNECT to the record's PSM and server channel, with a role switch allowed.
std::vector<std::uint8_t> RfcommConnectMessage(const TvCOMInfo& record, bool secure);
// C99OC_L2CAP_CONNECT to `psm` of the record's device, without a role switch.
std::vector<std::uint8_t> L2capConnectMessage(const TvCOMInfo& record, std::uint16_t psm,
                                              bool secure);
std::vector<std::uint8_t> L2capDisconnectMessage(std::uint16_t channel);
std::vector<std::uint8_t> RfcommDisconnectMessage();

// What an incoming test message carries; empty when its payload is too short for its opcode.
struct TestReply {
  std::uint16_t opcode = 0;
  BD_ADDR address{};
  // The error code of C99OC_CONNECT_FAILED, the channel of C99OC_L2CAP_CONNECTED.
  std::uint16_t value = 0;
};
std::optional<TestReply> ParseTestReply(std::span<const std::uint8_t> message);

}  // namespace vornik
