/*
 * Runs the stack's service queries one at a time on the virtual timers. While a query runs,
 * Request answers at once with the busy status. Otherwise it marks the stack active and arms a
 * timer for the device's scripted delay, or for the page timeout when the device is out of reach.
 * When the timer fires, Finish sends the name, the services and the completion, then ends the
 * activity; Reset cancels the pending timer.
 */
#include "sim/sdp_server.h"

#include <algorithm>

#include "sim/radio_forms.h"
#include "sim/driver_requests.h"

namespace vornik::sim {

void SdpServer::Request(std::span<const std::uint8_t> payload) {
  BD_ADDR address{};
  std::copy_n(payload.begin(), 6, address.begin());
  // Payload bytes 0 to 5 hold the address, and a nonzero byte 22 asks for the remote name as well.
  const bool with_name = payload[22] != 0;
  if (running_) {
    context_.Send(SdpComplete(address, kSdpStatusBusy));
    return;
  }
  ++queries_;
  running_ = address;
  stack_.Begin();
  const ScenarioDevice* device = context_.FindDevice(address);
  const VirtualMs delay = context_.Reachable(device) ? device->sdp_delay_ms : kPageTimeoutMs;
  // The armed failure is taken only when a query starts, so a request refused as busy leaves it
  // armed for the next one.
  const std::optional<std::uint32_t> failure = context_.failures().Take(kFailServiceQuery);
  timer_ = context_.After(delay, [this, address, with_name, failure] {
    Finish(address, with_name, failure ? std::optional(static_cast<std::uint16_t>(*failure))
                                       : std::nullopt);
  });
}

void SdpServer::Finish(const BD_ADDR& address, bool with_name,
                       std::optional<std::uint16_t> failure) {
  const ScenarioDevice* device = context_.FindDevice(address);
  if (failure) {
    context_.Send(SdpComplete(address, *failure));
  } else if (!context_.Reachable(device)) {
    context_.Send(SdpComplete(address, kHciPageTimeout));
  } else {
    if (with_name) context_.Send(RemoteNameComplete(kHciSuccess, address, device->name));
    // Services are listed only when the scripted status is 0, and the completion carries that
    // status either way.
    if (device->sdp_status == 0) {
      for (const ScenarioService& service : device->services) {
        context_.Send(ServiceFound(address, service));
      }
    }
    context_.Send(SdpComplete(address, device->sdp_status));
  }
  running_.reset();
  stack_.End();
}

void SdpServer::Reset() {
  if (!running_) return;
  context_.timers().Cancel(timer_);
  running_.reset();
}

std::vector<std::string> SdpServer::Describe() const {
  std::string line = "service queries: " + std::to_string(queries_);
  if (running_) line += " (one running for " + AddressText(*running_) + ")";
  return {line};
}

}  // namespace vornik::sim
