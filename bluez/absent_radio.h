#pragma once

#include <optional>
#include <set>
#include <string>

#include "bluez/later_tasks.h"
#include "driver/radio.h"
#include "driver/virtual_clock.h"

namespace vornik::bluez {

// The radio while kolvo-bluez has no adapter to serve: the card is in, its module does not answer.
// A search runs its length and finds nothing; names, service queries, pairings and channels fail
// as with a device that does not answer the page (0x04). Its address is all zero, its revision
// names the daemon, and its firmware text says in the program's words why there is no adapter.
// Single-threaded, on the core's thread; answers come once the call has returned.
class AbsentRadio final : public driver::Radio {
 public:
  // `clock` outlives the radio.
  explicit AbsentRadio(driver::VirtualClock& clock);
  ~AbsentRadio() override;

  // The firmware text from now on (Windows-1252, as the program shows it).
  void SetWhy(std::string why) { local_.firmware = std::move(why); }

  const driver::LocalRadio& Local() const override { return local_; }
  void Attach(driver::DiscoveryListener& listener) override { discovery_ = &listener; }
  void Attach(driver::ServiceListener& listener) override { services_ = &listener; }
  void Attach(driver::PairingListener& listener) override { pairing_ = &listener; }
  void Attach(driver::ChannelListener& listener) override { channels_ = &listener; }
  void StartInquiry(driver::VirtualMs duration) override;
  void CancelInquiry() override;
  void RequestName(const driver::BD_ADDR& address) override;
  void QueryServices(const driver::BD_ADDR& address) override;
  void Pair(const driver::BD_ADDR& address) override;
  void AnswerPin(const driver::BD_ADDR& /*address*/, const std::optional<std::string>& /*pin*/) override {}
  void AnswerAuthorization(const driver::BD_ADDR& /*address*/, std::uint16_t /*id*/, bool /*granted*/) override {}
  driver::ChannelId OpenChannel(const driver::ChannelRequest& request) override;
  void AcceptChannel(driver::ChannelId /*id*/) override {}
  void CloseChannel(driver::ChannelId id) override { opening_.erase(id); }
  void Send(driver::ChannelId /*id*/, std::span<const std::uint8_t> /*bytes*/) override {}
  bool CanSend(driver::ChannelId /*id*/) const override { return false; }
  // No channel of it ever carries anything to hold back.
  void HoldReceiving(driver::ChannelId /*id*/, bool /*hold*/) override {}
  void Reset() override;

 private:
  driver::VirtualClock& clock_;
  driver::LocalRadio local_;
  driver::DiscoveryListener* discovery_ = nullptr;
  driver::ServiceListener* services_ = nullptr;
  driver::PairingListener* pairing_ = nullptr;
  driver::ChannelListener* channels_ = nullptr;
  std::optional<driver::VirtualTimers::Id> inquiry_end_;
  std::set<driver::ChannelId> opening_;  // channels whose failure is still to be told
  driver::ChannelId next_channel_ = 1;
  LaterTasks later_{clock_};
};

}  // namespace vornik::bluez
