#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "bluez/adapter_client.h"
#include "bluez/card_listener.h"
#include "bluez/later_tasks.h"
#include "bluez/profile_channels.h"
#include "bluez/profile_client.h"
#include "bluez/sdp_query.h"
#include "bluez/sdp_transport.h"
#include "driver/virtual_clock.h"
#include "driver/radio.h"

namespace vornik::bluez {

// The radio of the system's Bluetooth daemon under the driver core:
// - the adapter's address from the daemon; features are not on its bus (all zero), the revision
//   names the daemon;
// - an inquiry is a BR/EDR discovery that our own timer on the core's clock ends after the
//   inquiry's length; each device the daemon adds or hears again meanwhile is found once;
// - a name is the one the daemon holds for the device (page time-out when it holds none);
// - a service query reads the device's records with our own SDP client over the transport;
// - pairing is the daemon's; the link key stays with it, the core gets 16 zero bytes in its place;
// - channels go through the daemon's profiles (ProfileChannels), their sockets run by the driver's
//   poll() loop through channel_sockets();
// - an adapter the daemon removes is the card pulled out (CardListener).
// The daemon's PIN questions (our agent) are not built yet: a pairing that needs a PIN fails.
// Single-threaded: the core's thread also runs the bus.
class BluezRadio final : public driver::Radio, private AdapterObserver, private SdpTransportListener {
 public:
  // Everything passed in outlives the radio.
  BluezRadio(driver::VirtualClock& clock, AdapterClient& adapter, SdpTransportFactory& sdp,
             ProfileClient& profiles);
  ~BluezRadio() override;

  const driver::LocalRadio& Local() const override;
  void Attach(driver::DiscoveryListener& listener) override { discovery_ = &listener; }
  void Attach(driver::ServiceListener& listener) override { services_ = &listener; }
  void Attach(driver::PairingListener& listener) override { pairing_ = &listener; }
  void Attach(driver::ChannelListener& listener) override { channels_.Attach(listener); }
  // Hears when the adapter is unplugged and comes back; outlives the radio.
  void Attach(CardListener& listener) { card_ = &listener; }
  void StartInquiry(driver::VirtualMs duration) override;
  void CancelInquiry() override;
  void RequestName(const driver::BD_ADDR& address) override;
  void QueryServices(const driver::BD_ADDR& address) override;
  void Pair(const driver::BD_ADDR& address) override;
  void AnswerPin(const driver::BD_ADDR& address, const std::optional<std::string>& pin) override;
  driver::ChannelId OpenChannel(const driver::ChannelRequest& request) override;
  void AcceptChannel(driver::ChannelId id) override;
  void CloseChannel(driver::ChannelId id) override;
  void Send(driver::ChannelId id, std::span<const std::uint8_t> bytes) override;
  bool CanSend(driver::ChannelId id) const override;
  void OfferServices(std::span<const driver::OfferedService> services) override;
  void Reset() override;

  // The channels' sockets, for the driver's poll() loop.
  PollSource& channel_sockets() { return channels_; }

 private:
  // AdapterObserver
  void DeviceSeen(const BluezDevice& device) override;
  void DeviceRemoved(const driver::BD_ADDR& address) override;
  void DiscoveringChanged(bool discovering) override;
  void AdapterChanged(bool present) override;
  // SdpTransportListener
  void TransportOpen() override;
  void TransportReceived(std::span<const std::uint8_t> pdu) override;
  void TransportFailed(std::uint16_t status) override;

  void StopInquiry();
  void EndQuery(driver::ServiceAnswer answer);
  // Runs `task` on the core's thread once the current call has returned.
  void Soon(std::function<void()> task) { later_.Post(std::move(task)); }

  driver::VirtualClock& clock_;
  AdapterClient& adapter_;
  SdpTransportFactory& sdp_;
  mutable driver::LocalRadio local_;
  driver::DiscoveryListener* discovery_ = nullptr;
  driver::ServiceListener* services_ = nullptr;
  driver::PairingListener* pairing_ = nullptr;
  CardListener* card_ = nullptr;

  std::optional<driver::VirtualTimers::Id> inquiry_end_;  // while our inquiry runs
  std::set<driver::BD_ADDR> found_;                       // found by the running inquiry
  LaterTasks later_{clock_};                              // names and pairings to answer
  std::set<driver::BD_ADDR> pairing_with_;                // pairings the daemon runs

  struct Query {
    explicit Query(const driver::BD_ADDR& device) : address(device) {}
    driver::BD_ADDR address;
    SdpQuery protocol;
    std::unique_ptr<SdpTransport> transport;
    bool answered = false;  // the device's server answered at all
  };
  std::optional<Query> query_;
  // A transport ends after the call it made to us has returned, never inside it.
  std::unique_ptr<SdpTransport> closing_;
  ProfileChannels channels_;
};

// The revision text the radio reports.
inline constexpr const char* kBluezRevision = "BlueZ";

}  // namespace vornik::bluez
