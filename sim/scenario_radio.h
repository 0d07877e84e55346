#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "driver/virtual_clock.h"
#include "driver/radio.h"
#include "sim/remote_channel.h"
#include "sim/scenario.h"

namespace vornik::sim {

// The radio of the scenario: its devices answer inquiries, name requests, service queries and
// channels at the moments the scenario gives them, while they are in range, on the driver's
// virtual clock. A device pairs when the PIN given is its own (UTF-8; one without a PIN takes any
// that is not empty); one that wants authentication asks for the PIN on every link that is not
// paired. The ctl verbs and the timeline make devices act on their own: connect to an own service,
// close, lose the link, send or take traffic, begin a pairing.
class ScenarioRadio final : public driver::Radio {
 public:
  // `clock` is the driver core's and outlives the radio.
  ScenarioRadio(driver::VirtualClock& clock, const ScenarioAdapter& adapter,
                std::vector<ScenarioDevice> devices);
  ~ScenarioRadio() override;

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
  void AnswerPin(const driver::BD_ADDR& address, const std::optional<std::string>& pin) override;
  void AnswerAuthorization(const driver::BD_ADDR& address, std::uint16_t id,
                           bool granted) override;
  driver::ChannelId OpenChannel(const driver::ChannelRequest& request) override;
  void AcceptChannel(driver::ChannelId id) override;
  void CloseChannel(driver::ChannelId id) override;
  void Send(driver::ChannelId id, std::span<const std::uint8_t> bytes) override;
  bool CanSend(driver::ChannelId id) const override;
  void HoldReceiving(driver::ChannelId id, bool hold) override;
  void Reset() override;

  // The scenario's device with this address, or null; the ctl verbs change it.
  ScenarioDevice* FindDevice(const driver::BD_ADDR& address);
  const ScenarioDevice* FindDevice(const driver::BD_ADDR& address) const;
  // The device exists and is in range now.
  bool Reachable(const ScenarioDevice* device) const;

  // What the devices do on their own.
  // The device begins a pairing of its own and asks for a PIN.
  void AskForPin(const driver::BD_ADDR& address);
  // The device connects to a service of the adapter and waits to be let in; `id` numbers the
  // request.
  void AskForAuthorization(const driver::BD_ADDR& address, std::uint16_t id);
  // The device connects to the own service at `local`; empty when that has begun, else why not.
  std::string ConnectFrom(const driver::BD_ADDR& address, const driver::ChannelTarget& local);
  // The remote side closes the channel; false when there is none.
  bool CloseFromRemote(driver::ChannelId id);
  // The link to the device breaks: every channel to it ends; the number of channels that stood.
  int BreakLink(const driver::BD_ADDR& address);
  // Traffic on the channel in one direction at `rate` bytes per real second, from the moment it
  // stands; 0 stops it. False when there is no such channel.
  bool SetTraffic(driver::ChannelId id, bool towards_remote, std::uint32_t rate);

  // Lines for the state report.
  std::vector<std::string> Describe() const;

 private:
  struct Channel {
    driver::BD_ADDR address{};
    driver::ChannelTarget target;  // the remote service, or the own service reached
    bool test = false;
    bool incoming = false;
    bool awaiting_pin = false;
    driver::VirtualTimers::Id timer = 0;  // the next step of making it
    std::uint32_t in_rate = 0;  // scripted traffic, bytes per real second
    std::uint32_t out_rate = 0;
    std::unique_ptr<RemoteChannel> remote;  // once it stands
  };

  void DeliverBatch(const std::vector<const ScenarioDevice*>& candidates);
  // Runs `step` once the current call has returned; dropped by a Reset.
  void Post(std::function<void()> step);
  void Establish(driver::ChannelId id);
  void Open(driver::ChannelId id, const ScenarioDevice& device,
            std::unique_ptr<RemoteEndpoint> endpoint);
  // Drops the channel and tells the driver how it ended.
  void End(driver::ChannelId id, driver::ChannelEnd how, std::uint16_t status);
  void Drop(driver::ChannelId id);
  // The channels that waited for the pairing with `address` go on, or fail with its status.
  void AfterPairing(const driver::BD_ADDR& address, std::uint8_t status);

  driver::VirtualClock& clock_;
  driver::LocalRadio local_;
  std::vector<ScenarioDevice> devices_;
  driver::DiscoveryListener* discovery_ = nullptr;
  driver::ServiceListener* services_ = nullptr;
  driver::PairingListener* pairing_ = nullptr;
  driver::ChannelListener* channels_ = nullptr;
  std::vector<driver::VirtualTimers::Id> inquiry_timers_;
  std::map<std::uint64_t, driver::VirtualTimers::Id> name_timers_;  // pending name requests
  std::uint64_t next_name_key_ = 0;
  std::optional<driver::VirtualTimers::Id> query_timer_;
  std::set<driver::BD_ADDR> pin_wanted_;  // pairings waiting for their PIN
  std::set<std::pair<driver::BD_ADDR, std::uint16_t>> authorization_wanted_;
  std::uint32_t keys_made_ = 0;
  std::map<driver::ChannelId, Channel> channel_table_;
  driver::ChannelId next_channel_ = 1;
  std::set<driver::VirtualTimers::Id> posted_;
};

// Inquiry results of devices that answered within the same half second come together.
inline constexpr driver::VirtualMs kInquiryBatchMs = 500;
// How long a page to a device that does not answer takes (0x2000 slots of 0.625 ms).
inline constexpr driver::VirtualMs kPageTimeoutMs = 5120;

}  // namespace vornik::sim
