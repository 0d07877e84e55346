/*
 * Runs at most one service query at a time. Request stores the address and starts a busy
 * operation, then the radio answers later through ServicesFound, which sends the messages and ends
 * that operation. running_ matches the answer to its query, and a Request that arrives while
 * another query runs is answered busy at once.
 */
#include "driver/sdp_server.h"

#include <algorithm>

#include "driver/driver_requests.h"
#include "driver/radio_forms.h"

namespace vornik::driver {

SdpServer::SdpServer(DriverContext& context, StackActivity& stack, Radio& radio)
    : context_(context), stack_(stack), radio_(radio) {
  radio_.Attach(*this);
}

void SdpServer::Request(std::span<const std::uint8_t> payload) {
  BD_ADDR address{};
  // The first 6 bytes are the address and byte 22 is the name flag, so the payload needs at least
  // 23 bytes.
  std::copy_n(payload.begin(), 6, address.begin());
  if (running_) {
    // A refused request does not change the count or the running query.
    context_.Send(SdpComplete(address, kSdpStatusBusy));
    return;
  }
  ++queries_;
  running_ = address;
  with_name_ = payload[22] != 0;
  stack_.Begin();
  // The failure is taken when the query starts, so it counts against this query; the error is cut
  // to 16 bits for the status.
  const std::optional<std::uint32_t> failure = context_.failures().Take(kFailServiceQuery);
  failure_ = failure ? std::optional(static_cast<std::uint16_t>(*failure)) : std::nullopt;
  radio_.QueryServices(address);
}

void SdpServer::ServicesFound(const BD_ADDR& address, const ServiceAnswer& answer) {
  // Answers for another address are ignored, and so are answers that come when no query runs, for
  // example after Reset.
  if (running_ != address) return;
  // An armed failure still waits for the radio's answer, then sends only its status, with no name
  // and no services.
  if (failure_) {
    context_.Send(SdpComplete(address, *failure_));
  } else {
    if (with_name_ && answer.name) {
      context_.Send(RemoteNameComplete(kHciSuccess, address, *answer.name));
    }
    for (const ServiceRecord& service : answer.services) {
      context_.Send(ServiceFound(address, service));
    }
    context_.Send(SdpComplete(address, answer.status));
  }
  running_.reset();
  stack_.End();
}

// Sends nothing and leaves the query count and the stack activity as they are.
void SdpServer::Reset() { running_.reset(); }

std::vector<std::string> SdpServer::Describe() const {
  std::string line = "service queries: " + std::to_string(queries_);
  if (running_) line += " (one running for " + AddressText(*running_) + ")";
  return {line};
}

}  // namespace vornik::driver
