#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/driver_context.h"
#include "driver/radio.h"
#include "driver/stack_activity.h"

namespace vornik::driver {

// The stack's service discovery on the program's behalf: connects to the device, reports each
// scripted service as one service-found message and ends with the completion message. One query
// at a time; the radio counts as busy while a query runs.
class SdpServer : private ServiceListener {
 public:
  // Everything passed in outlives the server.
  SdpServer(DriverContext& context, StackActivity& stack, Radio& radio);

  // The 23-byte payload of C99OC_SDP_REQUEST.
  void Request(std::span<const std::uint8_t> payload);
  // Forgets a running query without messages (the radio drops its part).
  void Reset();
  std::vector<std::string> Describe() const;

 private:
  void ServicesFound(const BD_ADDR& address, const ServiceAnswer& answer) override;

  DriverContext& context_;
  StackActivity& stack_;
  Radio& radio_;
  std::optional<BD_ADDR> running_;
  bool with_name_ = false;
  // The status a failure armed for the running query ends it with, without services.
  std::optional<std::uint16_t> failure_;
  unsigned queries_ = 0;
};

// Status of a query refused because another one runs ("Modul aktiv").
inline constexpr std::uint16_t kSdpStatusBusy = 12;

}  // namespace vornik::driver
