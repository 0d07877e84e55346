#pragma once

#include <array>
#include <cstdint>

#include "link/bd_addr.h"

namespace vornik {

class C99Sender;

// The driver commands of the search cycle and the service queries. None waits for an answer.
// User-interface thread only.
class DiscoveryDriver {
 public:
  virtual ~DiscoveryDriver() = default;
  // An inquiry of the stored duration.
  virtual void SendInquiry() = 0;
  virtual void SendRemoteNameRequest(const BD_ADDR& address, std::uint8_t page_scan_repetition_mode,
                                     std::uint8_t page_scan_mode) = 0;
  virtual void SendSearchFinished() = 0;
  // `ask_name`: the driver asks for the remote name as well.
  virtual void SendSdpRequest(const BD_ADDR& address, bool ask_name) = 0;
};

// C99OC_SDP_REQUEST: the address, 16 zero bytes, 1 when the name is wanted too, else 0.
std::array<std::uint8_t, 27> SdpRequestMessage(const BD_ADDR& address, bool ask_name);

// The commands as C99 messages on the program's channel.
class C99DiscoveryDriver final : public DiscoveryDriver {
 public:
  // `sender` outlives the driver.
  explicit C99DiscoveryDriver(const C99Sender& sender) : sender_(sender) {}

  void SendInquiry() override;
  void SendRemoteNameRequest(const BD_ADDR& address, std::uint8_t page_scan_repetition_mode,
                             std::uint8_t page_scan_mode) override;
  void SendSearchFinished() override;
  void SendSdpRequest(const BD_ADDR& address, bool ask_name) override;

 private:
  const C99Sender& sender_;
};

}  // namespace vornik
