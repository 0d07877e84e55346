/*
 * Carries the radio's data channels over Bluetooth. Outgoing channels go either through a daemon
 * profile's Connect, whose socket later arrives in ConnectionHandedOver, or through a socket
 * dialed directly. Incoming channels are either authorized through the agent or handed over for an
 * offered profile. Each entry in channels_ moves through its Stage to kOpen, and End erases it and
 * tells the listener. Outcomes that would reach the listener from inside the call that caused them
 * go through later_, and lifetime_ guards callbacks that may outlive the object.
 */
#include "bluez/profile_channels.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <utility>

#include "bluez/l2cap_socket.h"
#include "bluez/link_security.h"
#include "driver/driver_messages.h"

namespace vornik::bluez {
namespace {

constexpr driver::Uuid kNoUuid{};

// The failure status of a channel whose connection the daemon could not make.
std::uint16_t FailureStatus(ConnectOutcome outcome) {
  switch (outcome) {
    case ConnectOutcome::kNoAnswer:
      return driver::kHciPageTimeout;
    case ConnectOutcome::kAuthenticationFailed:
      return driver::kHciAuthenticationFailure;
    case ConnectOutcome::kConnected:
    case ConnectOutcome::kRefused:
      break;
  }
  return driver::kRfcommRefused;
}

driver::Uuid ServiceOf(const driver::ChannelTarget& target) {
  // A target with an all-zero UUID means the serial port service.
  return target.uuid == kNoUuid ? driver::UuidFrom16(kSerialPortService) : target.uuid;
}

// The failure status of a channel whose own socket could not connect.
std::uint16_t DialFailureStatus(int error, bool l2cap) {
  switch (error) {
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT:
      return driver::kHciPageTimeout;
    case EACCES:
    case EPERM:
      return driver::kHciAuthenticationFailure;
    default:
      return l2cap ? driver::kL2capRefused : driver::kRfcommRefused;
  }
}

}  // namespace

// Registers itself as the profile client's observer at once; later_ runs on the same clock as the
// hand-over timers.
ProfileChannels::ProfileChannels(driver::VirtualClock& clock, ProfileClient& profiles, Pairing pair, Dialer dial)
    : clock_(clock), profiles_(profiles), pair_(std::move(pair)), dial_(std::move(dial)), later_(clock) {
  profiles_.SetObserver(*this);
}

// Every client and offered profile registered here is unregistered with the object.
ProfileChannels::~ProfileChannels() {
  for (const auto& [uuid, client] : clients_) profiles_.Unregister(client.profile);
  for (const OfferedProfile& offered : offered_) profiles_.Unregister(offered.profile);
}

driver::ChannelId ProfileChannels::Open(const driver::ChannelRequest& request, Route route) {
  // Ids come from a counter and are never given twice within this object, so a late callback
  // cannot reach a newer channel under an old id.
  const driver::ChannelId id = next_id_++;
  Channel& channel = channels_[id];
  channel.address = request.address;
  channel.uuid = ServiceOf(request.target);
  channel.l2cap = request.target.psm != driver::kRfcommPsm;
  // True whenever either authentication or encryption is asked, since LinkSecurityFor gives
  // kMedium for both.
  channel.authenticate = LinkSecurityFor(request.authenticate, request.encrypt) != LinkSecurity::kLow;
  // Any target whose PSM is not the RFCOMM PSM, and any request routed to the own socket, is
  // dialed. An RFCOMM request through the daemon first waits for pairing when it must authenticate
  // an unpaired device, and otherwise connects at once.
  if (channel.l2cap || route == Route::kOwnSocket) {
    Dial(id, request);
  } else if (request.authenticate && !request.paired) {
    channel.stage = Stage::kPairing;
    pair_(request.address);
  } else {
    Connect(id);
  }
  return id;
}

// Keeps one client profile per UUID. One registered with other security is replaced only when no
// channel is connecting through it; otherwise nullopt makes the caller queue. For example, with a
// channel connecting through an unauthenticated profile, an authenticated request waits until that
// channel opens or ends.
std::optional<ProfileId> ProfileChannels::ClientProfileFor(const driver::Uuid& uuid, bool authenticate) {
  const auto known = clients_.find(uuid);
  if (known != clients_.end()) {
    if (known->second.authenticate == authenticate) return known->second.profile;
    const ProfileId old = known->second.profile;
    const bool busy = std::any_of(channels_.begin(), channels_.end(), [&](const auto& entry) {
      return entry.second.stage == Stage::kConnecting && entry.second.profile == old;
    });
    if (busy) return std::nullopt;
    profiles_.Unregister(old);
  }
  const ProfileId made = profiles_.Register(
      {.uuid = uuid, .server = false, .channel = 0, .name = "Vornik", .authenticate = authenticate});
  clients_[uuid] = {made, authenticate};
  return made;
}

// The ids are gathered first and each is looked up again, since the map may change while channels
// connect.
void ProfileChannels::ConnectQueued() {
  std::vector<driver::ChannelId> queued;
  for (const auto& [id, channel] : channels_) {
    if (channel.stage == Stage::kQueued) queued.push_back(id);
  }
  for (const driver::ChannelId id : queued) {
    if (channels_.contains(id)) Connect(id);
  }
}

void ProfileChannels::Connect(driver::ChannelId id) {
  Channel& channel = channels_.at(id);
  const std::optional<ProfileId> profile = ClientProfileFor(channel.uuid, channel.authenticate);
  if (!profile) {
    channel.stage = Stage::kQueued;
    return;
  }
  channel.stage = Stage::kConnecting;
  channel.profile = *profile;
  // The daemon's answer may come after this object is gone: an expired lifetime_ drops it. A live
  // answer is posted, so Connected never runs inside profiles_.Connect.
  std::weak_ptr<int> alive = lifetime_;
  profiles_.Connect(channel.address, channel.uuid, [this, alive, id](ConnectOutcome outcome) {
    if (alive.expired()) return;
    later_.Post([this, id, outcome] { Connected(id, outcome); });
  });
}

void ProfileChannels::Dial(driver::ChannelId id, const driver::ChannelRequest& request) {
  Channel& channel = channels_.at(id);
  channel.stage = Stage::kDialing;
  // A dial error is reported through later_, so the listener never hears of the end from inside
  // Open. On success the channel stays kDialing and is polled for POLLOUT until Dialed.
  std::variant<UniqueFd, int> socket = dial_(request.address, request.target, LinkSecurityFor(request.authenticate, request.encrypt));
  if (const int* error = std::get_if<int>(&socket)) {
    const std::uint16_t status = DialFailureStatus(*error, channel.l2cap);
    later_.Post([this, id, status] { End(id, driver::ChannelEnd::kFailed, status); });
    return;
  }
  channel.socket = std::make_unique<SocketChannel>(std::get<UniqueFd>(std::move(socket)));
}

void ProfileChannels::Dialed(driver::ChannelId id) {
  Channel& channel = channels_.at(id);
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR gives the outcome of the non-blocking connect; a getsockopt that fails counts with
  // its own errno.
  if (::getsockopt(channel.socket->fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error != 0) {
    End(id, driver::ChannelEnd::kFailed, DialFailureStatus(error, channel.l2cap));
    return;
  }
  // An L2CAP channel keeps the packets it is sent: none may be larger than the device takes.
  if (channel.l2cap) channel.socket->LimitSends(L2capSendLimit(channel.socket->fd()));
  Start(id);
}

void ProfileChannels::Connected(driver::ChannelId id, ConnectOutcome outcome) {
  const auto it = channels_.find(id);
  // Connected: the socket came with the daemon's NewConnection, or the channel was closed since.
  if (it == channels_.end() || it->second.stage != Stage::kConnecting || outcome == ConnectOutcome::kConnected) {
    return;
  }
  End(id, driver::ChannelEnd::kFailed, FailureStatus(outcome));
}

// A successful pairing connects every channel waiting for this address; any other status ends them
// with that HCI status.
void ProfileChannels::PairingEnded(const driver::BD_ADDR& address, std::uint8_t status) {
  std::vector<driver::ChannelId> waiting;
  for (const auto& [id, channel] : channels_) {
    if (channel.stage == Stage::kPairing && channel.address == address) waiting.push_back(id);
  }
  for (const driver::ChannelId id : waiting) {
    if (status == driver::kHciSuccess) {
      Connect(id);
    } else {
      End(id, driver::ChannelEnd::kFailed, status);
    }
  }
}

void ProfileChannels::ConnectionHandedOver(ProfileId profile, const driver::BD_ADDR& address, UniqueFd socket) {
  // A connection the driver let in when the daemon asked takes it first, then the oldest channel
  // waiting for this profile's connection to the device.
  for (const Stage waiting : {Stage::kAuthorized, Stage::kConnecting}) {
    const auto found = std::find_if(channels_.begin(), channels_.end(), [&](const auto& entry) {
      const Channel& channel = entry.second;
      return channel.stage == waiting && channel.profile == profile && channel.address == address;
    });
    if (found != channels_.end()) {
      found->second.socket = std::make_unique<SocketChannel>(std::move(socket));
      Start(found->first);
      return;
    }
  }
  const auto offered = std::find_if(offered_.begin(), offered_.end(),
                                    [&](const OfferedProfile& entry) { return entry.profile == profile; });
  // A connection nobody waits for any more is closed.
  if (offered == offered_.end()) return;
  // A hand-over for an offered profile with no channel waiting becomes kIncoming with its socket,
  // and waits for Accept before it starts.
  const driver::ChannelId id = AddIncoming(*offered, address, Stage::kIncoming);
  channels_.at(id).socket = std::make_unique<SocketChannel>(std::move(socket));
  if (listener_ != nullptr) listener_->IncomingChannel(id, address, offered->service.local);
}

driver::ChannelId ProfileChannels::AddIncoming(const OfferedProfile& offered, const driver::BD_ADDR& address,
                                               Stage stage) {
  const driver::ChannelId id = next_id_++;
  Channel& channel = channels_[id];
  channel.address = address;
  channel.uuid = ServiceOf(offered.service.local);
  channel.profile = offered.profile;
  channel.stage = stage;
  return id;
}

// Opening a channel ends its kConnecting stage, which may free a client profile for queued
// channels, so they are tried again.
void ProfileChannels::Start(driver::ChannelId id) {
  Channel& channel = channels_.at(id);
  channel.stage = Stage::kOpen;
  channel.socket->StartReading();
  if (listener_ != nullptr) listener_->ChannelOpened(id, driver::LinkQuality{});
  ConnectQueued();
}

// The daemon's UUID text is compared with the BlueZ text of each offered service's UUID, and the
// first match is taken. The verdict stays with the channel until Accept, Close or Reset answers
// it, and the listener hears of the channel only later.
void ProfileChannels::Authorize(const driver::BD_ADDR& address, std::string_view uuid, Verdict verdict) {
  const auto offered = std::find_if(offered_.begin(), offered_.end(), [&](const OfferedProfile& entry) {
    return BluezUuidText(ServiceOf(entry.service.local)) == uuid;
  });
  if (offered == offered_.end()) {
    verdict(false);  // not a service of ours: nobody here may let it in
    return;
  }
  const driver::ChannelId id = AddIncoming(*offered, address, Stage::kAuthorizing);
  channels_.at(id).verdict = std::move(verdict);
  const driver::ChannelTarget target = offered->service.local;
  later_.Post([this, id, address, target] {
    if (channels_.contains(id) && listener_ != nullptr) listener_->IncomingChannel(id, address, target);
  });
}

void ProfileChannels::AuthorizationsCancelled() {
  // The agent has answered the daemon already; nothing comes of these connections.
  std::vector<driver::ChannelId> asked;
  for (auto& [id, channel] : channels_) {
    if (channel.stage == Stage::kAuthorizing) asked.push_back(id);
  }
  for (const driver::ChannelId id : asked) {
    // Dropped so that a later Close or Reset cannot answer the daemon a second time.
    channels_.at(id).verdict = nullptr;
    later_.Post([this, id] { End(id, driver::ChannelEnd::kClosed, 0); });
  }
}

// An authorizing channel becomes kAuthorized and the daemon gets its yes; the socket must then
// come through ConnectionHandedOver within kHandOverMs, or the channel is closed. Any other id is
// started later, if it is then a kIncoming channel.
void ProfileChannels::Accept(driver::ChannelId id) {
  if (const auto asked = channels_.find(id); asked != channels_.end() && asked->second.stage == Stage::kAuthorizing) {
    asked->second.stage = Stage::kAuthorized;
    std::weak_ptr<int> alive = lifetime_;
    // This timer goes straight to the clock, not through later_, so Reset does not cancel it; the
    // lifetime and stage checks make a stale firing do nothing.
    clock_.After(kHandOverMs, [this, alive, id] {
      if (alive.expired()) return;
      const auto waiting = channels_.find(id);
      if (waiting != channels_.end() && waiting->second.stage == Stage::kAuthorized) {
        End(id, driver::ChannelEnd::kClosed, 0);
      }
    });
    // std::exchange leaves the verdict empty, so the daemon is answered only once, after the stage
    // is already kAuthorized.
    if (const Verdict verdict = std::exchange(asked->second.verdict, nullptr)) verdict(true);
    return;
  }
  later_.Post([this, id] {
    const auto it = channels_.find(id);
    if (it != channels_.end() && it->second.stage == Stage::kIncoming) Start(id);
  });
}

// The listener is not told of a close it asked for. The verdict is moved out before the erase and
// called after it, so a verdict that calls back finds the channel gone.
void ProfileChannels::Close(driver::ChannelId id) {
  const auto it = channels_.find(id);
  if (it == channels_.end()) return;
  const Verdict verdict = std::move(it->second.verdict);
  channels_.erase(it);
  if (verdict) verdict(false);
  // A connection given up frees its client profile; the daemon's answer to it is not awaited.
  later_.Post([this] { ConnectQueued(); });
}

void ProfileChannels::Send(driver::ChannelId id, std::span<const std::uint8_t> bytes) {
  const auto it = channels_.find(id);
  // Bytes for a channel that is unknown or not open are dropped.
  if (it != channels_.end() && it->second.stage == Stage::kOpen) it->second.socket->Queue(bytes);
}

bool ProfileChannels::CanSend(driver::ChannelId id) const {
  const auto it = channels_.find(id);
  // True for an unknown or not-open channel, so only an open channel's socket can hold a sender
  // back.
  return it == channels_.end() || it->second.stage != Stage::kOpen || it->second.socket->CanQueue();
}

void ProfileChannels::Hold(driver::ChannelId id, bool hold) {
  const auto it = channels_.find(id);
  if (it != channels_.end() && it->second.socket != nullptr) it->second.socket->HoldReading(hold);
}

// Compares the new list with offered_. An equal service keeps its profile, one no longer listed is
// unregistered, and a new one is registered. For example, offered A,B and then B,C: B is kept, A
// unregistered, C registered, and next holds B then C.
void ProfileChannels::Offer(std::span<const driver::OfferedService> services) {
  std::vector<OfferedProfile> next;
  std::vector<driver::OfferedService> added;
  for (const driver::OfferedService& service : services) {
    const auto kept = std::find_if(offered_.begin(), offered_.end(),
                                   [&](const OfferedProfile& entry) { return entry.service == service; });
    if (kept != offered_.end()) {
      next.push_back(std::move(*kept));
      offered_.erase(kept);
    } else {
      added.push_back(service);
    }
  }
  // Withdrawn first: a service registered again (another name or security) takes its channel
  // back from the profile it had.
  for (const OfferedProfile& withdrawn : offered_) profiles_.Unregister(withdrawn.profile);
  for (const driver::OfferedService& service : added) {
    // RFCOMM services register their own channel number; others register channel 0.
    const bool rfcomm = service.local.psm == driver::kRfcommPsm;
    next.push_back({service, profiles_.Register({.uuid = ServiceOf(service.local),
                                                 .server = true,
                                                 .channel = rfcomm ? service.local.scn : std::uint8_t{0},
                                                 .name = service.name,
                                                 .authenticate = LinkSecurityFor(service.authenticate, service.encrypt) !=
                                                                 LinkSecurity::kLow})});
  }
  offered_ = std::move(next);
}

// Pending deferred tasks are cancelled first, so none touches the cleared channels. The listener
// hears of no ended channel here.
void ProfileChannels::Reset() {
  later_.CancelAll();
  // The daemon's open questions are refused: nobody here will answer them any more.
  std::vector<Verdict> asked;
  for (auto& [id, channel] : channels_) {
    if (channel.verdict) asked.push_back(std::move(channel.verdict));
  }
  channels_.clear();
  // Called after the clear, so a verdict that calls back sees no channels.
  for (const Verdict& verdict : asked) verdict(false);
}

void ProfileChannels::DisconnectionRequested(ProfileId profile, const driver::BD_ADDR& address) {
  EndWhere([&](const Channel& channel) { return channel.profile == profile && channel.address == address; },
           driver::ChannelEnd::kClosed);
}

void ProfileChannels::DeviceGone(const driver::BD_ADDR& address) {
  EndWhere([&](const Channel& channel) { return channel.address == address; }, driver::ChannelEnd::kLinkLost);
}

void ProfileChannels::DaemonLeft() {
  EndWhere([](const Channel& /*channel*/) { return true; }, driver::ChannelEnd::kLinkLost);
}

// Ends only channels that stand: those with a socket that are past dialing, and authorized ones
// waiting for their socket. Channels that are pairing, queued, connecting, authorizing or still
// dialing are left alone. The ids are gathered first because End erases.
template <typename Predicate>
void ProfileChannels::EndWhere(Predicate which, driver::ChannelEnd how) {
  std::vector<driver::ChannelId> ending;
  for (const auto& [id, channel] : channels_) {
    const bool stands = (channel.socket != nullptr && channel.stage != Stage::kDialing) ||
                        channel.stage == Stage::kAuthorized;
    if (stands && which(channel)) ending.push_back(id);
  }
  for (const driver::ChannelId id : ending) End(id, how, 0);
}

void ProfileChannels::End(driver::ChannelId id, driver::ChannelEnd how, std::uint16_t status) {
  // An id that is already gone is ignored, so a channel's end is reported at most once.
  if (channels_.erase(id) == 0) return;
  if (listener_ != nullptr) listener_->ChannelEnded(id, how, status);
  ConnectQueued();
}

// polled_ is rebuilt each turn to match exactly the entries handed out. A dialing socket waits for
// POLLOUT, which marks the end of its non-blocking connect, and only sockets that say they are
// watched are added.
void ProfileChannels::AddEntries(std::vector<pollfd>& entries) {
  polled_.clear();
  for (const auto& [id, channel] : channels_) {
    if (channel.socket != nullptr && channel.socket->Watched()) {
      const short events = channel.stage == Stage::kDialing ? short{POLLOUT} : channel.socket->Events();
      entries.push_back({channel.socket->fd(), events, 0});
      polled_[channel.socket->fd()] = id;
    }
  }
}

void ProfileChannels::Ready(const pollfd& entry) {
  // The entry belongs to the channel it was added for: one closed meanwhile may have left its
  // descriptor number to a new channel, which must not get the old socket's events.
  const auto owner = polled_.find(entry.fd);
  if (owner == polled_.end() || entry.revents == 0) return;
  const driver::ChannelId id = owner->second;
  const auto it = channels_.find(id);
  if (it == channels_.end() || it->second.socket == nullptr || it->second.socket->fd() != entry.fd) return;
  if (it->second.stage == Stage::kDialing) {
    Dialed(id);
    return;
  }
  // One turn of the socket yields the bytes it sent, the bytes it received and how the channel
  // ended, if it did.
  const SocketChannel::Turn turn = it->second.socket->Ready(entry.revents);
  // A listener may close the channel, or reset everything, from any of these calls.
  if (turn.sent > 0 && listener_ != nullptr) listener_->Sent(id, turn.sent);
  if (!turn.received.empty() && channels_.contains(id) && listener_ != nullptr) {
    listener_->Received(id, turn.received);
  }
  // If a listener call already ended or reset the channel, End finds no entry and does nothing.
  if (turn.ended) {
    End(id, *turn.ended, 0);
  }
}

}  // namespace vornik::bluez
