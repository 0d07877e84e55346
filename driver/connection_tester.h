#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/channel_router.h"
#include "driver/driver_context.h"
#include "driver/pairing_desk.h"
#include "driver/radio.h"
#include "driver/stack_activity.h"

namespace vornik::driver {

// The connection test: opens an L2CAP or RFCOMM channel to a device as a virtual port would, with
// an authenticated link when the program or the adapter's security mode asks for it, and reports
// connected, closed or failed as the radio tells. One test channel at a time; a new request
// replaces the previous one.
class ConnectionTester final : private ChannelUser {
 public:
  // Every reference outlives the tester.
  ConnectionTester(DriverContext& context, StackActivity& stack, PairingDesk& pairing,
                   Radio& radio, ChannelRouter& router)
      : context_(context), stack_(stack), pairing_(pairing), radio_(radio), router_(router) {}

  // Payloads of C99OC_L2CAP_CONNECT (16 bytes), C99OC_L2CAP_DISCONNECT (2 bytes) and
  // C99OC_RFCOMM_CONNECT (17 bytes).
  void L2capConnect(std::span<const std::uint8_t> payload);
  void L2capDisconnect(std::span<const std::uint8_t> payload);
  void RfcommConnect(std::span<const std::uint8_t> payload);
  void RfcommDisconnect();

  // Forgets the test channel; the radio has dropped it already.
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
    ChannelId id = 0;
  };

  // ChannelUser
  void ChannelOpened(const LinkQuality& link) override;
  void ChannelEnded(ChannelEnd how, std::uint16_t status) override;
  void Received(std::span<const std::uint8_t>) override {}
  void Sent(std::size_t) override {}

  void Start(Channel channel, bool secure);
  void Fail(std::uint16_t code);
  // Ends the attempt or the open channel; true when there was one of this kind.
  bool Close(bool rfcomm);
  void EndAttempt();

  DriverContext& context_;
  StackActivity& stack_;
  PairingDesk& pairing_;
  Radio& radio_;
  ChannelRouter& router_;
  std::optional<Channel> channel_;
  bool busy_ = false;  // the attempt holds the radio
  std::uint16_t next_value_ = 0x0040;
  std::string last_result_;
};

}  // namespace vornik::driver
