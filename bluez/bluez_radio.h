#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "bluez/adapter_client.h"
#include "bluez/agent_questions.h"
#include "bluez/card_listener.h"
#include "bluez/later_tasks.h"
#include "bluez/pairing_mirror.h"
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
// - a name is the one the daemon holds for the device (page time-out when it holds none); a
//   service query that reached the device reports it too, also when the query failed;
// - the local name is the adapter's alias; visibility and connectability are the adapter's;
// - a service query reads the device's records with our own SDP client over the transport;
// - pairing is the daemon's; the link key stays with it, the core gets 16 zero bytes in its place;
// - the daemon's pairings are mirrored where the program reads them, once asked to;
// - what the daemon asks our agent becomes the core's PIN request (whatever is to be typed) and,
//   for a connection to an own service, an incoming channel that the core lets in or closes;
//   a pairing the remote device began ends when the daemon reports the device paired;
// - channels go through the daemon's profiles (ProfileChannels), their sockets run by the driver's
//   poll() loop through channel_sockets(); an RFCOMM channel goes to the channel its record names
//   with a socket of our own when the daemon would not reach it (a device it forgot, or one whose
//   last query found the service on another channel as well), and so do other L2CAP channels;
// - an adapter the daemon removes is the card pulled out (CardListener).
// Single-threaded: the core's thread also runs the bus.
class BluezRadio final : public driver::Radio,
                         private AdapterObserver,
                         private SdpTransportListener,
                         private AgentQuestions {
 public:
  // Everything passed in outlives the radio; `dial` makes the channels' sockets of our own.
  BluezRadio(driver::VirtualClock& clock, AdapterClient& adapter, SdpTransportFactory& sdp,
             ProfileClient& profiles, ProfileChannels::Dialer dial = DialChannel);
  ~BluezRadio() override;

  // Where our agent hands the daemon's questions.
  AgentQuestions& agent_questions() { return *this; }
  // Mirrors the daemon's pairings into `keys` (the store the core keeps its link keys in), which
  // outlives the radio, from now on.
  void MirrorPairingsInto(driver::LinkKeyStore& keys);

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
  void AnswerAuthorization(const driver::BD_ADDR& address, std::uint16_t id, bool granted) override;
  driver::ChannelId OpenChannel(const driver::ChannelRequest& request) override;
  void AcceptChannel(driver::ChannelId id) override;
  void CloseChannel(driver::ChannelId id) override;
  void Send(driver::ChannelId id, std::span<const std::uint8_t> bytes) override;
  bool CanSend(driver::ChannelId id) const override;
  void HoldReceiving(driver::ChannelId id, bool hold) override { channels_.Hold(id, hold); }
  void OfferServices(std::span<const driver::OfferedService> services) override;
  void Reset() override;
  void SetLocalName(const std::string& name) override { adapter_.SetAlias(name); }
  void SetAccess(bool discoverable, bool connectable) override {
    adapter_.SetAccess(discoverable, connectable);
  }

  // The channels' sockets, for the driver's poll() loop.
  driver::PollSource& channel_sockets() { return channels_; }

 private:
  // AdapterObserver
  void DeviceSeen(const BluezDevice& device) override;
  void DeviceRemoved(const driver::BD_ADDR& address) override;
  void DiscoveringChanged(bool discovering) override;
  void DevicePaired(const BluezDevice& device) override;
  void AdapterChanged(bool present) override;
  // AgentQuestions
  void TypingAsked(const driver::BD_ADDR& address, TypedAnswer answer) override;
  void ConnectionAsked(const driver::BD_ADDR& address, const std::string& uuid, Verdict verdict) override;
  void QuestionsCancelled() override;
  // SdpTransportListener
  void TransportOpen() override;
  void TransportReceived(std::span<const std::uint8_t> pdu) override;
  void TransportFailed(std::uint16_t status) override;

  void StopInquiry();
  // How a channel to a remote service is made: through the daemon's profile, or with a socket of
  // our own to the channel the service's record names.
  ProfileChannels::Route RouteOf(const driver::ChannelRequest& request) const;
  // Tells the core how a pairing that the remote device began ended.
  void EndRemotePairing(const driver::BD_ADDR& address, std::uint8_t status);
  std::string NameOf(const driver::BD_ADDR& address) const;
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
  std::set<driver::BD_ADDR> pairing_with_;                // pairings the daemon runs for the core
  std::set<driver::BD_ADDR> refused_;                     // of those, the ones the program gave no PIN
  std::map<driver::BD_ADDR, TypedAnswer> typing_;         // the agent's questions the core is asked
  // Pairings the remote device began and the program answered, until the daemon reports them
  // paired or their time runs out.
  std::map<driver::BD_ADDR, driver::VirtualTimers::Id> remote_pairings_;
  std::unique_ptr<PairingMirror> mirror_;

  struct Query {
    explicit Query(const driver::BD_ADDR& device) : address(device) {}
    driver::BD_ADDR address;
    SdpQuery protocol;
    std::unique_ptr<SdpTransport> transport;
  };
  std::optional<Query> query_;
  // The RFCOMM services each device offered in its last successful query, as the program's port
  // records name them.
  std::map<driver::BD_ADDR, std::vector<driver::ChannelTarget>> rfcomm_services_;
  // A transport ends after the call it made to us has returned, never inside it.
  std::unique_ptr<SdpTransport> closing_;
  ProfileChannels channels_;
};

// The revision text the radio reports.
inline constexpr const char* kBluezRevision = "BlueZ";
// How long a pairing the remote device began may take after the program answered.
inline constexpr driver::VirtualMs kRemotePairingMs = 30000;

}  // namespace vornik::bluez
