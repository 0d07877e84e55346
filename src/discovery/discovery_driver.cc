/*
 * Turns the abstract discovery commands into C99 messages. Three of them forward straight to the
 * sender. The SDP request is assembled here as a fixed 27-byte frame and written with TlWrite.
 */
#include "discovery/discovery_driver.h"

#include <algorithm>

#include "link/c99_protocol.h"
#include "link/c99_sender.h"

namespace vornik {

std::array<std::uint8_t, 27> SdpRequestMessage(const BD_ADDR& address, bool ask_name) {
  // Value-initialisation zeroes every byte, which supplies the zero bytes between the address and
  // the flag.
  std::array<std::uint8_t, 27> message{};
  WriteBe16(message.data(), C99OC_SDP_REQUEST);
  // The length field counts everything after the header, the flag byte included.
  WriteBe16(message.data() + 2, static_cast<std::uint16_t>(message.size() - kC99HeaderSize));
  std::copy(address.begin(), address.end(), message.begin() + kC99HeaderSize);
  // The last byte of the frame is the flag.
  message.back() = ask_name ? 1 : 0;
  return message;
}

void C99DiscoveryDriver::SendInquiry() { sender_.SendInquiry(); }

void C99DiscoveryDriver::SendRemoteNameRequest(const BD_ADDR& address,
                                               std::uint8_t page_scan_repetition_mode,
                                               std::uint8_t page_scan_mode) {
  sender_.SendRemoteNameRequest(address, page_scan_repetition_mode, page_scan_mode);
}

void C99DiscoveryDriver::SendSearchFinished() { sender_.SendSearchFinished(); }

void C99DiscoveryDriver::SendSdpRequest(const BD_ADDR& address, bool ask_name) {
  sender_.TlWrite(SdpRequestMessage(address, ask_name));
}

}  // namespace vornik
