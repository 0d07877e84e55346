#include "driver/connection_tester.h"

#include <algorithm>

#include "driver/c99_wire.h"
#include "driver/driver_keys.h"
#include "driver/radio_forms.h"

namespace vornik::driver {
namespace {

bool OffersL2cap(const ScenarioDevice& device, std::uint16_t psm) {
  return std::any_of(device.services.begin(), device.services.end(), [psm](const auto& service) {
    return service.type == kServiceTypeHcrp ? service.control_psm == psm || service.data_psm == psm
                                            : service.psm == psm && psm != 3;
  });
}

bool OffersRfcomm(const ScenarioDevice& device, std::uint8_t scn) {
  return std::any_of(device.services.begin(), device.services.end(), [scn](const auto& service) {
    return service.scn == scn && service.type != kServiceTypeUnknown &&
           service.type != kServiceTypeHcrp;
  });
}

}  // namespace

void ConnectionTester::L2capConnect(std::span<const std::uint8_t> payload) {
  Channel channel;
  channel.psm = ReadBe16(payload.data());
  std::copy_n(payload.begin() + 2, 6, channel.address.begin());
  Start(channel, payload[15] != 0);
}

void ConnectionTester::RfcommConnect(std::span<const std::uint8_t> payload) {
  Channel channel;
  channel.rfcomm = true;
  channel.psm = ReadBe16(payload.data());
  channel.scn = payload[2];
  std::copy_n(payload.begin() + 3, 6, channel.address.begin());
  Start(channel, payload[16] != 0);
}

void ConnectionTester::L2capDisconnect(std::span<const std::uint8_t> payload) {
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

void ConnectionTester::Start(const Channel& channel, bool secure) {
  Close(channel_ && channel_->rfcomm);
  channel_ = channel;
  const std::uint64_t attempt = ++attempt_;
  busy_ = true;
  stack_.Begin();
  const ScenarioDevice* device = context_.FindDevice(channel.address);
  if (!context_.Reachable(device)) {
    timer_ = context_.After(kPageTimeoutMs, [this] { Fail(kHciPageTimeout); });
    return;
  }
  const bool authenticate = secure ||
                            (context_.adapter().security_mode & kModeAuthentication) != 0 ||
                            device->authentication;
  const VirtualMs delay = device->connect_delay_ms;
  if (!authenticate) {
    timer_ = context_.After(delay, [this] { Connect(); });
    return;
  }
  pairing_.Authenticate(channel.address, [this, attempt, delay](PinOutcome outcome) {
    if (attempt != attempt_ || !channel_) return;
    switch (outcome) {
      case PinOutcome::kPaired:
        timer_ = context_.After(delay, [this] { Connect(); });
        break;
      case PinOutcome::kWrongPin:
        Fail(kHciAuthenticationFailure);
        break;
      case PinOutcome::kRefused:
      case PinOutcome::kNoAnswer:
        Fail(kHciPinMissing);
        break;
    }
  });
}

void ConnectionTester::Connect() {
  const ScenarioDevice* device = context_.FindDevice(channel_->address);
  if (!context_.Reachable(device)) {
    Fail(kHciPageTimeout);
    return;
  }
  ConnectionTestScript script;
  if (device->connection_test) {
    script = *device->connection_test;
  } else if (channel_->rfcomm ? !OffersRfcomm(*device, channel_->scn)
                              : !OffersL2cap(*device, channel_->psm)) {
    script = {TestOutcome::kFailed, channel_->rfcomm ? kRfcommRefused : kL2capRefused};
  }
  const BD_ADDR address = channel_->address;
  switch (script.outcome) {
    case TestOutcome::kConnected:
      channel_->connected = true;
      if (channel_->rfcomm) {
        context_.Send(AddressMessage(C99OC_RFCOMM_CONNECTED, address));
      } else {
        channel_->value = next_value_++;
        if (next_value_ == 0) next_value_ = 0x0040;
        context_.Send(AddressValueMessage(C99OC_L2CAP_CONNECTED, address, channel_->value));
      }
      last_result_ = "connected to " + AddressText(address);
      EndAttempt();
      return;
    case TestOutcome::kFailed:
      Fail(script.code);
      return;
    case TestOutcome::kClosed:
      context_.Send(MakeMessage(channel_->rfcomm ? C99OC_RFCOMM_CLOSED : C99OC_L2CAP_CLOSED, {}));
      last_result_ = "closed by " + AddressText(address);
      break;
    case TestOutcome::kSilent:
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
  context_.timers().Cancel(timer_);
  channel_.reset();
  EndAttempt();
  return true;
}

void ConnectionTester::EndAttempt() {
  if (!busy_) return;
  busy_ = false;
  stack_.End();
}

void ConnectionTester::Reset() {
  context_.timers().Cancel(timer_);
  channel_.reset();
  busy_ = false;
  ++attempt_;
}

std::vector<std::string> ConnectionTester::Describe() const {
  std::vector<std::string> lines;
  if (channel_) {
    lines.push_back(std::string("test channel: ") + (channel_->rfcomm ? "RFCOMM " : "L2CAP ") +
                    AddressText(channel_->address) +
                    (channel_->connected ? " connected" : " connecting"));
  }
  if (!last_result_.empty()) lines.push_back("last connection test: " + last_result_);
  return lines;
}

}  // namespace vornik::driver
