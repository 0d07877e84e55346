#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/driver_context.h"
#include "sim/stack_activity.h"

namespace vornik::sim {

// The stack's service discovery on the program's behalf: connects to the device, reports each
// scripted service as one service-found message and ends with the completion message. One query
// at a time; the radio counts as busy while a query runs.
class SdpServer {
 public:
  SdpServer(DriverContext& context, StackActivity& stack) : context_(context), stack_(stack) {}

  // The 23-byte payload of C99OC_SDP_REQUEST.
  void Request(std::span<const std::uint8_t> payload);
  // Drops a running query without messages.
  void Reset();
  std::vector<std::string> Describe() const;

 private:
  // `failure`: the status a failure armed for this query ends it with, without services.
  void Finish(const BD_ADDR& address, bool with_name, std::optional<std::uint16_t> failure);

  DriverContext& context_;
  StackActivity& stack_;
  std::optional<BD_ADDR> running_;
  VirtualTimers::Id timer_ = 0;
  unsigned queries_ = 0;
};

// Status of a query refused because another one runs ("Modul aktiv").
inline constexpr std::uint16_t kSdpStatusBusy = 12;

}  // namespace vornik::sim
