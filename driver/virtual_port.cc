/*
 * Runs one virtual port's link to its remote end as a state machine over PortState. When an
 * application first opens the port, it either calls the record's device (client port) or waits for
 * an incoming channel (own service). Radio channel events then move it to connected, back to
 * waiting with a retry timer, or to inactive. Bytes written before a connection wait in pending_
 * up to kPortPendingLimit and go out once connected. Pairing callbacks carry the attempt number
 * and a weak pointer to lifetime_, so they are dropped once the port is destroyed or a newer
 * attempt has begun.
 */
#include "driver/virtual_port.h"

#include <algorithm>

#include "driver/byte_writer.h"
#include "driver/driver_messages.h"
#include "driver/radio_forms.h"

namespace vornik::driver {
namespace {

constexpr std::uint16_t kNoLinkValue = 0x1234;

// Text messages of the driver.
constexpr std::uint16_t kTextConnectFailed = 1;
constexpr std::uint16_t kTextLinkLost = 2;
constexpr std::uint16_t kTextPrinterLinkLost = 3;

// Used by WhyNotIncoming and Describe; a value outside the enum gives an empty word.
const char* StateWord(PortState state) {
  switch (state) {
    case PortState::kNotInUse:
      return "not in use";
    case PortState::kOpening:
      return "opening";
    case PortState::kConnected:
      return "connected";
    case PortState::kClosing:
      return "closing";
    case PortState::kWaiting:
      return "waiting";
    case PortState::kInactive:
      return "inactive";
  }
  return "";
}

}  // namespace

VirtualPort::VirtualPort(PortRecord record, DriverContext& context, StackActivity& stack,
                         PairingDesk& pairing, Radio& radio, ChannelRouter& router)
    : record_(std::move(record)),
      context_(context),
      stack_(stack),
      pairing_(pairing),
      radio_(radio),
      router_(router) {}

VirtualPort::~VirtualPort() {
  // Cancelling the timer first keeps a scheduled lambda from running with `this` after
  // destruction; SetBusy(false) ends a busy operation that is still open.
  CancelTimer();
  DropChannel();
  SetBusy(false);
}

void VirtualPort::Opened() {
  // Only the first open starts a connection; later opens only count. The byte counters and pending
  // bytes start fresh on each first open.
  if (open_count_++ > 0) return;
  CancelTimer();
  received_ = sent_ = 0;
  pending_.clear();
  if (record_.info.LocalService) {
    state_ = PortState::kWaiting;
  } else {
    Connect();
  }
}

void VirtualPort::Closed() {
  // A close without an open is ignored, and only the last close acts. Raising attempt_ makes any
  // pairing reply still outstanding stale.
  if (open_count_ == 0 || --open_count_ > 0) return;
  CancelTimer();
  SetBusy(false);
  ++attempt_;
  DropChannel();
  pending_.clear();
  state_ = PortState::kClosing;
  // The next first open cancels this timer.
  timer_ = context_.After(kPortClosingMs, [this] { state_ = PortState::kNotInUse; });
}

void VirtualPort::FromApplication(std::span<const std::uint8_t> bytes) {
  if (state_ == PortState::kConnected) {
    radio_.Send(*channel_, bytes);
    return;
  }
  // The std::min guards against pending_ being past the limit. Bytes beyond the room are dropped:
  // with 10 bytes of room, 25 written keep the first 10.
  const std::size_t room = kPortPendingLimit - std::min(kPortPendingLimit, pending_.size());
  pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + std::min(room, bytes.size()));
}

bool VirtualPort::AcceptsInput() const {
  // Always true while not connected, because the bytes go to pending_ even when the room has run
  // out.
  return state_ != PortState::kConnected || radio_.CanSend(*channel_);
}

void VirtualPort::DropChannel() {
  if (channel_) router_.Release(*channel_);
  channel_.reset();
  // A hold on receiving belonged to the old channel, so it is cleared along with it.
  holding_ = false;
}

void VirtualPort::Drained() {
  // Resumes the radio only when Received put it on hold.
  if (!holding_) return;
  holding_ = false;
  if (channel_) radio_.HoldReceiving(*channel_, false);
}

std::string VirtualPort::WhyNotIncoming() const {
  const std::string port = record_.port.Text();
  // An empty result means an incoming channel is accepted; the reasons are checked in this order.
  if (!record_.info.LocalService) return port + " is not an own service";
  if (state_ != PortState::kWaiting) {
    return port + " is " + StateWord(state_) + ", not waiting for a connection";
  }
  if ((context_.adapter().security_mode & kModeNotConnectable) != 0) {
    return "the adapter is not connectable";
  }
  return {};
}

ChannelTarget VirtualPort::LocalTarget() const {
  const PortRecordValues& info = record_.info;
  return {.psm = info.PSM, .scn = info.SCN, .uuid = info.UUID};
}

ChannelTarget VirtualPort::RemoteTarget() const {
  const PortRecordValues& info = record_.info;
  // A printer's Hardcopy Cable Replacement service is reached on its control channel.
  const std::uint16_t psm = IsHcrpService(info.UUID) ? info.PSM_Control : info.PSM;
  // The RFCOMM channel number is sent only when the PSM is RFCOMM's; otherwise it is 0.
  return {.psm = psm, .scn = psm == kRfcommPsm ? info.SCN : std::uint8_t{0}, .uuid = info.UUID};
}

bool VirtualPort::Incoming(ChannelId id, const BD_ADDR& address) {
  // A refused channel leaves the port's state untouched and is not claimed.
  if (!WhyNotIncoming().empty()) return false;
  state_ = PortState::kOpening;
  channel_ = id;
  remote_ = address;
  router_.Claim(id, *this);
  const std::uint64_t attempt = ++attempt_;
  // Authentication is needed when either the adapter's mode or the record asks for it; otherwise
  // the step goes straight to authorization.
  if ((context_.adapter().security_mode & kModeAuthentication) == 0 &&
      (record_.info.Security & kRecordAuthentication) == 0) {
    Authorize(attempt);
    return true;
  }
  pairing_.AuthenticateIncoming(
      address, [this, alive = std::weak_ptr<int>(lifetime_), attempt](PinOutcome outcome) {
        // Dropped if the port is gone or another attempt or a close came after this one.
        if (alive.expired() || attempt != attempt_) return;
        if (outcome == PinOutcome::kPaired) {
          Authorize(attempt);
        } else {
          RefuseIncoming(attempt);
        }
      });
  return true;
}

void VirtualPort::Authorize(std::uint64_t attempt) {
  // Without the authorization mode the channel is accepted at once.
  if ((context_.adapter().security_mode & kModeAuthorization) == 0) {
    radio_.AcceptChannel(*channel_);
    return;
  }
  pairing_.RequestAuthorization(
      remote_, pairing_.NextAuthorizationId(),
      [this, alive = std::weak_ptr<int>(lifetime_), attempt](bool accepted) {
        if (alive.expired() || attempt != attempt_) return;
        if (accepted) {
          radio_.AcceptChannel(*channel_);
        } else {
          RefuseIncoming(attempt);
        }
      });
}

void VirtualPort::RefuseIncoming(std::uint64_t attempt) {
  // A refusal applies only while the same attempt is still opening.
  if (attempt != attempt_ || state_ != PortState::kOpening) return;
  DropChannel();
  state_ = PortState::kWaiting;
}

void VirtualPort::Connect() {
  state_ = PortState::kOpening;
  // The port counts as busy until ChannelOpened or ConnectFailed ends it.
  SetBusy(true);
  remote_ = record_.info.BD_ADDR;
  channel_ =
      radio_.OpenChannel({.address = remote_,
                          .target = RemoteTarget(),
                          .authenticate = (record_.info.Security & kRecordAuthentication) != 0,
                          .paired = pairing_.IsPaired(remote_),
                          .encrypt = (record_.info.Security & kRecordEncryption) != 0});
  router_.Claim(*channel_, *this);
}

void VirtualPort::ChannelOpened(const LinkQuality& link) {
  SetBusy(false);
  link_ = link;
  state_ = PortState::kConnected;
  SendPending();
}

void VirtualPort::SendPending() {
  if (pending_.empty()) return;
  // The bytes are moved out and pending_ is cleared, because a moved-from vector need not be
  // empty.
  const std::vector<std::uint8_t> waiting = std::move(pending_);
  pending_.clear();
  radio_.Send(*channel_, waiting);
}

void VirtualPort::ChannelEnded(ChannelEnd how, std::uint16_t status) {
  // The channel has ended, so the port forgets it here.
  channel_.reset();
  holding_ = false;
  if (state_ == PortState::kConnected) {
    if (how == ChannelEnd::kLinkLost) {
      context_.Send(TextMessage(IsPrinterPort() ? kTextPrinterLinkLost : kTextLinkLost, remote_));
    }
    state_ = PortState::kWaiting;
    // An own service waits for the next device; a client port calls its device again.
    if (!record_.info.LocalService) timer_ = context_.After(kPortRetryMs, [this] { Connect(); });
    return;
  }
  if (record_.info.LocalService) {
    // Raising attempt_ makes pairing replies for the ended incoming attempt stale.
    ++attempt_;
    state_ = PortState::kWaiting;
    return;
  }
  // A link the remote side refused to authenticate is not called again.
  const bool refused = how == ChannelEnd::kFailed &&
                       (status == kHciAuthenticationFailure || status == kHciPinMissing);
  ConnectFailed(!refused);
}

void VirtualPort::Received(std::span<const std::uint8_t> bytes) {
  if (state_ != PortState::kConnected || bytes.empty()) return;
  DriverOutput& output = context_.output();
  // received_ counts what the output took for the port, which can be fewer bytes than arrived.
  received_ += static_cast<std::uint32_t>(output.ToPort(record_.port, bytes));
  // The radio is held once the port's output backs up; Drained releases it.
  if (!holding_ && output.PortBacklogged(record_.port)) {
    holding_ = true;
    radio_.HoldReceiving(*channel_, true);
  }
}

void VirtualPort::Sent(std::size_t count) { sent_ += static_cast<std::uint32_t>(count); }

void VirtualPort::ConnectFailed(bool retry) {
  SetBusy(false);
  // The failure message goes out on every failed call. kInactive makes no further calls until the
  // port is opened again after its last close.
  context_.Send(TextMessage(kTextConnectFailed, record_.info.BD_ADDR));
  if (retry) {
    state_ = PortState::kWaiting;
    timer_ = context_.After(kPortRetryMs, [this] { Connect(); });
  } else {
    state_ = PortState::kInactive;
  }
}

void VirtualPort::SetBusy(bool busy) {
  // busy_ ensures each Begin on the stack is matched by exactly one End.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    stack_.Begin();
  } else {
    stack_.End();
  }
}

void VirtualPort::CancelTimer() {
  context_.timers().Cancel(timer_);
  timer_ = 0;
}

bool VirtualPort::IsPrinterPort() const { return IsPrinterService(record_.info.UUID); }

void VirtualPort::AppendStatus(std::vector<std::uint8_t>& out) const {
  // Each entry is 32 bytes whether or not the port is connected. Kind is 1 for LPT and 0 for COM,
  // and the state is written as its enum value.
  ByteWriter entry;
  entry.Le16(record_.port.kind() == PortKind::kLpt ? 1 : 0)
      .Le16(static_cast<std::uint16_t>(record_.port.number()))
      .Le32(static_cast<std::uint32_t>(state_))
      .Le32(received_)
      .Le32(sent_);
  if (record_.info.LocalService) {
    // An own service names the device that connected to it, if any.
    if (state_ == PortState::kConnected) {
      entry.Bytes(remote_);
    } else {
      entry.Zeros(6);
    }
  } else {
    entry.Bytes(record_.info.BD_ADDR);
  }
  if (state_ == PortState::kConnected) {
    entry.Byte(link_.level).Byte(0).Le16(link_.quality).Le16(link_.rssi);
    entry.Byte(link_.master ? 1 : 0).Zeros(3);
  } else {
    // Without a link, quality and RSSI carry kNoLinkValue instead of zero.
    entry.Byte(0).Byte(0).Le16(kNoLinkValue).Le16(kNoLinkValue).Zeros(4);
  }
  out.insert(out.end(), entry.bytes().begin(), entry.bytes().end());
}

std::string VirtualPort::Describe() const {
  std::string line = record_.port.Text() + ": " + StateWord(state_);
  // An own service shows no address of its own; a client port shows the device it calls.
  line += record_.info.LocalService ? ", own service" : ", to " + AddressText(record_.info.BD_ADDR);
  if (!record_.info.ServiceName.empty()) line += " \"" + record_.info.ServiceName + "\"";
  if (record_.info.LocalService && state_ == PortState::kConnected) {
    line += " from " + AddressText(remote_);
  }
  line += ", open " + std::to_string(open_count_) + ", received " + std::to_string(received_) +
          ", sent " + std::to_string(sent_);
  return line;
}

}  // namespace vornik::driver
