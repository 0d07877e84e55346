/*
 * Runs the connection-test commands from the program. A connect request reads the target from its
 * payload, drops any previous test channel, opens a channel at the radio and claims it at the
 * router. The radio's later ChannelOpened or ChannelEnded becomes a connected, closed or failed
 * message to the program. busy_ pairs each stack_.Begin with exactly one stack_.End through
 * EndAttempt, whichever way the attempt ends. last_result_ keeps a text of the latest outcome for
 * Describe.
 */
#include "driver/connection_tester.h"

#include <algorithm>

#include "driver/c99_wire.h"
#include "driver/radio_forms.h"

namespace vornik::driver {

void ConnectionTester::L2capConnect(std::span<const std::uint8_t> payload) {
  Channel channel;
  // The PSM is in bytes 0 and 1 (big-endian), the address in bytes 2 to 7, and byte 15 asks for a
  // secure link.
  channel.psm = ReadBe16(payload.data());
  std::copy_n(payload.begin() + 2, 6, channel.address.begin());
  Start(channel, payload[15] != 0);
}

void ConnectionTester::RfcommConnect(std::span<const std::uint8_t> payload) {
  Channel channel;
  channel.rfcomm = true;
  channel.psm = ReadBe16(payload.data());
  // For RFCOMM the server channel is in byte 2, the address in bytes 3 to 8, and the secure flag
  // in byte 16.
  channel.scn = payload[2];
  std::copy_n(payload.begin() + 3, 6, channel.address.begin());
  Start(channel, payload[16] != 0);
}

void ConnectionTester::L2capDisconnect(std::span<const std::uint8_t> payload) {
  // The program sends no close message here: a replaced test channel just goes.
  const std::uint16_t value = ReadBe16(payload.data());
  // The program closes an open channel by its value and cancels an attempt by the PSM it asked for.
  const bool matches = channel_ && !channel_->rfcomm &&
                       (channel_->connected ? channel_->value == value : channel_->psm == value);
  if (matches && Close(false)) {
    context_.Send(MakeMessage(C99OC_L2CAP_CLOSED, {}));
  } else {
    context_.Send(MakeMessage(C99OC_TEST_RESPONSE, {}));
  }
}

void ConnectionTester::RfcommDisconnect() {
  if (Close(true)) {
    context_.Send(MakeMessage(C99OC_RFCOMM_CLOSED, {}));
  } else {
    context_.Send(MakeMessage(C99OC_TEST_RESPONSE, {}));
  }
}

void ConnectionTester::Start(Channel channel, bool secure) {
  // This closes whichever kind the current test channel is, so a request of either kind replaces
  // it. Close also ends the previous attempt's stack activity before Begin. With no channel it
  // does nothing.
  Close(channel_ && channel_->rfcomm);
  busy_ = true;
  stack_.Begin();
  const ChannelTarget target = channel.rfcomm ? ChannelTarget{.psm = kRfcommPsm, .scn = channel.scn}
                                              : ChannelTarget{.psm = channel.psm};
  // A link is authenticated when the payload's flag asks for it or when the adapter's security
  // mode has the authentication bit.
  const bool authenticate =
      secure || (context_.adapter().security_mode & kModeAuthentication) != 0;
  channel.id = radio_.OpenChannel({.address = channel.address,
                                   .target = target,
                                   .authenticate = authenticate,
                                   .paired = pairing_.IsPaired(channel.address),
                                   .test = true});
  // channel_ must be set before the radio's news arrives, because ChannelOpened and ChannelEnded
  // dereference it.
  channel_ = channel;
  router_.Claim(channel.id, *this);
}

void ConnectionTester::ChannelOpened(const LinkQuality&) {
  const BD_ADDR address = channel_->address;
  channel_->connected = true;
  if (channel_->rfcomm) {
    context_.Send(AddressMessage(C99OC_RFCOMM_CONNECTED, address));
  } else {
    channel_->value = next_value_++;
    // Values run from 0x0040 upward. After 0xFFFF is handed out, next_value_ wraps to 0 and is set
    // back to 0x0040.
    if (next_value_ == 0) next_value_ = 0x0040;
    context_.Send(AddressValueMessage(C99OC_L2CAP_CONNECTED, address, channel_->value));
  }
  last_result_ = "connected to " + AddressText(address);
  // The channel stays in channel_ while it is open, but the attempt is over, so the stack activity
  // ends here.
  EndAttempt();
}

void ConnectionTester::ChannelEnded(ChannelEnd how, std::uint16_t status) {
  const BD_ADDR address = channel_->address;
  switch (how) {
    case ChannelEnd::kFailed:
      Fail(status);
      return;
    case ChannelEnd::kClosed:
    case ChannelEnd::kLinkLost:
      context_.Send(MakeMessage(channel_->rfcomm ? C99OC_RFCOMM_CLOSED : C99OC_L2CAP_CLOSED, {}));
      last_result_ = "closed by " + AddressText(address);
      break;
    // A silent end sends nothing to the program; it only records the result.
    case ChannelEnd::kSilent:
      last_result_ = "no answer from " + AddressText(address);
      break;
  }
  channel_.reset();
  EndAttempt();
}

void ConnectionTester::Fail(std::uint16_t code) {
  context_.Send(AddressValueMessage(C99OC_CONNECT_FAILED, channel_->address, code));
  last_result_ =
      "failed with code " + std::to_string(code) + " for " + AddressText(channel_->address);
  channel_.reset();
  EndAttempt();
}

bool ConnectionTester::Close(bool rfcomm) {
  if (!channel_ || channel_->rfcomm != rfcomm) return false;
  // Release closes the channel at the radio and stops its news, so no ChannelEnded follows for it.
  router_.Release(channel_->id);
  channel_.reset();
  EndAttempt();
  return true;
}

void ConnectionTester::EndAttempt() {
  // Once an opened channel has ended its attempt, a later close reaches here again without a
  // second stack_.End.
  if (!busy_) return;
  busy_ = false;
  stack_.End();
}

void ConnectionTester::Reset() {
  // Unlike Close, nothing is told to the router or the stack, and no message goes to the program.
  channel_.reset();
  busy_ = false;
}

std::vector<std::string> ConnectionTester::Describe() const {
  std::vector<std::string> lines;
  if (channel_) {
    lines.push_back(std::string("test channel: ") + (channel_->rfcomm ? "RFCOMM " : "L2CAP ") +
                    AddressText(channel_->address) +
                    (channel_->connected ? " connected" : " connecting"));
  }
  // last_result_ stays empty until the first outcome, so before any test only the channel line can
  // appear.
  if (!last_result_.empty()) lines.push_back("last connection test: " + last_result_);
  return lines;
}

}  // namespace vornik::driver
