#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "bluez/channel_dialer.h"
#include "bluez/later_tasks.h"
#include "bluez/profile_client.h"
#include "bluez/socket_channel.h"
#include "driver/poll_source.h"
#include "driver/radio.h"
#include "driver/virtual_clock.h"

namespace vornik::bluez {

// The radio's channels through the daemon's profiles:
// - outgoing: an RFCOMM channel to a device's service is a ConnectProfile of our client profile
//   for the service's UUID; a link the driver wants authenticated and has no key for is paired
//   first. The profile asks the daemon for the link security the channel wants; the daemon
//   connects through the first profile of a UUID it knows, so there is one per UUID, registered
//   again when a channel wants another security than it has, once no connection runs through it
//   (until then the channel waits). The socket the daemon hands over is the channel;
// - incoming: each own service the driver offers is a server profile of ours, asking the daemon
//   for the link security the service wants (registered again when that changes); a connection the
//   daemon hands over to one is announced to the driver and read only once the driver lets it in;
//   when the daemon asks our agent first (AuthorizeService), that question is the announcement,
//   and the connection the daemon then hands over is the channel the driver let in;
// - the sockets are run by the driver's poll() loop (PollSource); what the remote side closes
//   ends as closed, a broken link, a device that vanished or a daemon that left as link lost.
// - L2CAP channels other than RFCOMM, and RFCOMM channels the radio wants on the record's own
//   channel, are sockets of our own (Dialer); the kernel authenticates their link when asked, the
//   daemon asking our agent for the PIN.
// Listeners hear from the loop, the bus or the core's timers, never from inside a call.
// Single-threaded: the core's thread also runs the bus and the loop.
class ProfileChannels final : public driver::PollSource, private ProfileObserver {
 public:
  // Starts the radio's pairing with a device; its end comes back through PairingEnded.
  using Pairing = std::function<void(const driver::BD_ADDR& address)>;
  // Lets the daemon go on with a connection it asked about, or refuses it.
  using Verdict = std::function<void(bool allowed)>;
  using Dialer = ChannelDialer;
  // How an outgoing RFCOMM channel is made: through our client profile, with which the daemon
  // connects to the first record of the service's UUID it finds on the device, or with a socket of
  // our own to the channel the record names. Other L2CAP channels always take a socket of our own.
  enum class Route { kProfile, kOwnSocket };

  // `clock` and `profiles` outlive the channels; `dial` makes the sockets of our own.
  ProfileChannels(driver::VirtualClock& clock, ProfileClient& profiles, Pairing pair, Dialer dial = DialChannel);
  ~ProfileChannels();
  ProfileChannels(const ProfileChannels&) = delete;
  ProfileChannels& operator=(const ProfileChannels&) = delete;

  // The Radio's channel calls.
  void Attach(driver::ChannelListener& listener) { listener_ = &listener; }
  driver::ChannelId Open(const driver::ChannelRequest& request, Route route = Route::kProfile);
  void Accept(driver::ChannelId id);
  void Close(driver::ChannelId id);
  void Send(driver::ChannelId id, std::span<const std::uint8_t> bytes);
  bool CanSend(driver::ChannelId id) const;
  // A held channel's socket is not read: the kernel's RFCOMM flow control holds the device back.
  void Hold(driver::ChannelId id, bool hold);
  void Offer(std::span<const driver::OfferedService> services);
  // Drops every channel without answers; the profiles stay registered.
  void Reset();

  // The radio's pairing with the device ended with this HCI status: the channels that waited for
  // it are made now, or fail with it.
  void PairingEnded(const driver::BD_ADDR& address, std::uint8_t status);
  // The daemon forgot the device (it went out of range): its channels lost the link.
  void DeviceGone(const driver::BD_ADDR& address);
  // The daemon asks whether the device may connect to the service `uuid` (lower-case 128-bit
  // text): an own service's connection is announced to the driver, whose decision `verdict`
  // hears; any other is refused at once.
  void Authorize(const driver::BD_ADDR& address, std::string_view uuid, Verdict verdict);
  // The daemon withdrew its open questions: the connections they announced end as closed.
  void AuthorizationsCancelled();

  // driver::PollSource: the sockets of the channels.
  void AddEntries(std::vector<pollfd>& entries) override;
  std::optional<int> WaitLimitMs() const override { return std::nullopt; }
  void Ready(const pollfd& entry) override;

 private:
  enum class Stage {
    kPairing,      // waiting for the link to be authenticated
    kQueued,       // waiting for our client profile of the service to take its security
    kConnecting,   // ConnectProfile asked, no socket yet
    kDialing,      // our own socket is connecting
    kIncoming,     // a remote device's connection, not let in yet
    kAuthorizing,  // the daemon asks whether a remote device may connect; the driver decides
    kAuthorized,   // let in, waiting for the daemon to hand the connection over
    kOpen,
  };
  struct Channel {
    driver::BD_ADDR address{};
    driver::Uuid uuid{};
    bool l2cap = false;  // an L2CAP channel of its own, not RFCOMM
    ProfileId profile = 0;
    Stage stage = Stage::kConnecting;
    bool authenticate = false;  // the link must be authenticated and encrypted
    std::unique_ptr<SocketChannel> socket;
    Verdict verdict;  // while authorizing
  };
  struct OfferedProfile {
    driver::OfferedService service;
    ProfileId profile = 0;
  };
  struct ClientProfile {
    ProfileId profile = 0;
    bool authenticate = false;
  };

  // ProfileObserver
  void ConnectionHandedOver(ProfileId profile, const driver::BD_ADDR& address, UniqueFd socket) override;
  void DisconnectionRequested(ProfileId profile, const driver::BD_ADDR& address) override;
  void DaemonLeft() override;

  void Connect(driver::ChannelId id);
  // Starts our own socket's connection to the request's channel.
  void Dial(driver::ChannelId id, const driver::ChannelRequest& request);
  // Our own socket of channel `id` finished connecting.
  void Dialed(driver::ChannelId id);
  void Connected(driver::ChannelId id, ConnectOutcome outcome);
  // Forgets the channel, then tells the listener how it ended.
  void End(driver::ChannelId id, driver::ChannelEnd how, std::uint16_t status);
  // Ends every channel with a socket that `which` picks as `how`.
  template <typename Predicate>
  void EndWhere(Predicate which, driver::ChannelEnd how);
  // Our client profile for `uuid` with that security; none while a connection runs through the
  // profile of the UUID that has another.
  std::optional<ProfileId> ClientProfileFor(const driver::Uuid& uuid, bool authenticate);
  // Connects the channels that waited for their client profile.
  void ConnectQueued();
  // A channel of a remote device to an own service, at `stage`.
  driver::ChannelId AddIncoming(const OfferedProfile& offered, const driver::BD_ADDR& address, Stage stage);
  // Channel `id`, which has its socket, is open: its bytes flow.
  void Start(driver::ChannelId id);

  driver::VirtualClock& clock_;
  ProfileClient& profiles_;
  Pairing pair_;
  Dialer dial_;
  LaterTasks later_;
  driver::ChannelListener* listener_ = nullptr;
  driver::ChannelId next_id_ = 1;
  std::map<driver::ChannelId, Channel> channels_;
  std::map<int, driver::ChannelId> polled_;  // the channel of each descriptor of the current wait
  std::map<driver::Uuid, ClientProfile> clients_;  // our client profiles, by UUID
  std::vector<OfferedProfile> offered_;        // our server profiles, one per own service
  // Answers of the daemon may come after the channels are gone; they check this first.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// How long a connection let in on the daemon's question may take to be handed over before it ends
// as closed: the daemon connects at once once it has its answer, or not at all.
inline constexpr driver::VirtualMs kHandOverMs = 30000;

// The service an RFCOMM channel without a UUID of its own goes to: the serial port profile.
inline constexpr std::uint16_t kSerialPortService = 0x1101;

}  // namespace vornik::bluez
