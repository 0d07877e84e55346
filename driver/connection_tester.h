#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/driver_context.h"
#include "driver/pairing_desk.h"
#include "driver/stack_activity.h"

namespace vornik::driver {

// The connection test: opens an L2CAP or RFCOMM channel to a device as a virtual port would,
// authenticating first when the program, the adapter's security mode or the remote side asks for
// it, and reports connected, closed or failed as the scenario scripts it. One test channel at a
// time; a new request replaces the previous one.
class ConnectionTester {
 public:
  ConnectionTester(DriverContext& context, StackActivity& stack, PairingDesk& pairing)
      : context_(context), stack_(stack), pairing_(pairing) {}

  // Payloads of C99OC_L2CAP_CONNECT (16 bytes), C99OC_L2CAP_DISCONNECT (2 bytes) and
  // C99OC_RFCOMM_CONNECT (17 bytes).
  void L2capConnect(std::span<const std::uint8_t> payload);
  void L2capDisconnect(std::span<const std::uint8_t> payload);
  void RfcommConnect(std::span<const std::uint8_t> payload);
  void RfcommDisconnect();

  void Reset();
  std::vector<std::string> Describe() const;

 private:
  struct Channel {
    bool rfcomm = false;
    BD_ADDR address{};
    std::uint16_t psm = 0;  // L2CAP: the PSM asked for
    std::uint8_t scn = 0;   // RFCOMM: the server channel asked for
    bool connected = false;
    std::uint16_t value = 0;  // L2CAP: the channel value reported when connected
  };

  void Start(const Channel& channel, bool secure);
  void Connect();
  void Fail(std::uint16_t code);
  // Ends the attempt or the open channel; true when there was one of this kind.
  bool Close(bool rfcomm);
  void EndAttempt();

  DriverContext& context_;
  StackActivity& stack_;
  PairingDesk& pairing_;
  std::optional<Channel> channel_;
  VirtualTimers::Id timer_ = 0;
  std::uint64_t attempt_ = 0;  // tells a late PIN outcome of an old attempt from the current one
  bool busy_ = false;          // the attempt holds the radio
  std::uint16_t next_value_ = 0x0040;
  std::string last_result_;
};

// The driver's codes for a service the remote side does not offer.
inline constexpr std::uint16_t kL2capRefused = 256;
inline constexpr std::uint16_t kRfcommRefused = 768;

}  // namespace vornik::driver
