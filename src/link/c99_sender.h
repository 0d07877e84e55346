#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "link/bd_addr.h"

namespace vornik {

class TAsyncComm;

// The program's C99 commands. Each operation builds one complete message of at most 256 bytes
// and writes it with TlWrite; none waits for an answer (answers come through TlIncomingData).
// Only on the user-interface thread.
class C99Sender {
 public:
  // `channel` is the owner's slot of the process-wide channel: empty until the first channel
  // opens. The slot outlives the sender.
  explicit C99Sender(const std::unique_ptr<TAsyncComm>& channel);

  // Hands the whole message (header included) to the channel. Without a channel, or when the
  // channel writes fewer bytes, the message is lost without a word.
  void TlWrite(std::span<const std::uint8_t> message) const;

  // C99OC_HCI_COMMAND without parameters.
  void SendHciCommand(std::uint16_t hci_opcode) const;
  // HCI Change_Local_Name with the UTF-8 name and its NUL; a name that would not fit the message
  // is cut.
  void SendChangeLocalName(std::string_view utf8_name) const;
  // HCI Inquiry: general inquiry access code, the Inquiry_Length of InquiryDuration, unlimited
  // responses.
  void SendInquiry() const;
  void SendRemoteNameRequest(const BD_ADDR& address, std::uint8_t page_scan_repetition_mode,
                             std::uint8_t page_scan_mode) const;
  void SendSearchFinished() const;
  // Asks the driver whether it supports the Hardcopy Cable Replacement profile; see
  // IsHcrpSupportAnswer.
  void SendQueryHcrp() const;
  void SendStartup() const;
  // `pin` is sent as typed (ANSI), at most its first 16 bytes, and only when `accept` is set.
  void SendPinReply(bool accept, const BD_ADDR& address, std::string_view pin) const;
  void SendAuthorizationReply(const BD_ADDR& address, bool accept, bool always,
                              std::uint16_t value) const;
  // Sends C99OC_WRITE_COD and returns the 3 bytes sent, which the caller hands to the OS
  // layer's SetCoD.
  std::array<std::uint8_t, 3> WriteClassOfDevice(std::uint32_t major, std::uint32_t minor,
                                                 std::uint32_t services) const;

  void SetInquiryDuration(std::uint8_t seconds) { inquiry_duration_ = seconds; }
  std::uint8_t InquiryDuration() const { return inquiry_duration_; }

 private:
  void SendEmpty(std::uint16_t opcode) const;

  const std::unique_ptr<TAsyncComm>& channel_;
  std::uint8_t inquiry_duration_ = 10;
};

// Inquiry_Length in units of 1.28 s for an inquiry of `seconds`.
std::uint8_t InquiryLength(std::uint8_t seconds);

// Class of Device bytes, least significant first: minor class in bits 2–7, major class in bits
// 8–12, service class bits from bit 13. The parts are not masked.
std::array<std::uint8_t, 3> ClassOfDevice(std::uint32_t major, std::uint32_t minor,
                                          std::uint32_t services);

// The 128-bit UUID of the Hardcopy Cable Replacement profile, most significant byte first.
inline constexpr std::array<std::uint8_t, 16> kHcrpUuid = {
    0x00, 0x00, 0x11, 0x25, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

// True when a C99OC_UUID_SUPPORT payload confirms the HCRP query: exactly 17 bytes, a non-zero
// flag, then the queried UUID.
bool IsHcrpSupportAnswer(std::span<const std::uint8_t> payload);

}  // namespace vornik
