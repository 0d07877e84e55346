/*
 * Simulates one of the driver's virtual ports for the port record it is built from. When an
 * application opens it, the port looks up the scenario device at the record's address, pairs
 * through the pairing desk if the record or device needs authentication, and then finds a matching
 * scenario service. Once connected, it relays the application's bytes to a remote endpoint and
 * sends the answers back to the port's output. Connect, Establish, ConnectFailed and LoseLink form
 * a retry cycle driven by the single timer handle timer_. SetBusy keeps the stack activity's Begin
 * and End calls balanced while a connection is being made.
 */
#include "sim/virtual_port.h"

#include <algorithm>

#include "sdp/address.h"
#include "sdp/uuid.h"
#include "sim/byte_writer.h"

namespace vornik::sim {
namespace {

// Written into a status entry's quality and rssi fields whenever the port has no connected device.
constexpr std::uint16_t kNoLinkValue = 0x1234;
// A record needs pairing if this bit is set in its Security value, or if the scenario device
// itself demands authentication.
constexpr std::uint32_t kRecordAuthentication = 0x01;  // bit of the record's Security value

// Text messages of the driver.
constexpr std::uint16_t kTextConnectFailed = 1;
constexpr std::uint16_t kTextLinkLost = 2;
constexpr std::uint16_t kTextPrinterLinkLost = 3;

// Gives the word that Describe shows for a state.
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
  // Reached only for a value outside the enumerators, which then shows as an empty word.
  return "";
}

}  // namespace

VirtualPort::VirtualPort(PortRecord record, DriverContext& context, StackActivity& stack,
                         PairingDesk& pairing)
    : record_(std::move(record)), context_(context), stack_(stack), pairing_(pairing) {}

// Cancelling the timer matters because the timer callbacks capture only this. Clearing busy keeps
// a Begin on the stack activity from going unmatched.
VirtualPort::~VirtualPort() {
  CancelTimer();
  SetBusy(false);
}

void VirtualPort::Opened() {
  // Opens are counted, so only the first of several nested opens resets the counters and the
  // buffer and starts a connection.
  if (open_count_++ > 0) return;
  CancelTimer();
  received_ = sent_ = 0;
  pending_.clear();
  if (record_.info.LocalService) {
    // A port for a local service does not connect out; it stays waiting with no timer.
    state_ = PortState::kWaiting;
  } else {
    Connect();
  }
}

void VirtualPort::Closed() {
  // A Closed without a matching Opened is ignored, and only the last close tears the port down.
  if (open_count_ == 0 || --open_count_ > 0) return;
  CancelTimer();
  SetBusy(false);
  // Bumping the attempt makes a pairing answer still in flight for the old attempt return without
  // effect.
  ++attempt_;
  remote_.reset();
  device_ = nullptr;
  pending_.clear();
  state_ = PortState::kClosing;
  // After the closing delay the port becomes not in use. The timer handle is kept so that a new
  // open or the destructor can cancel it.
  timer_ = context_.After(kPortClosingMs, [this] { state_ = PortState::kNotInUse; });
}

void VirtualPort::FromApplication(std::span<const std::uint8_t> bytes) {
  if (state_ == PortState::kConnected) {
    Deliver(bytes);
    return;
  }
  // Bytes written before the connection is up are buffered up to kPortPendingLimit, and the excess
  // is dropped. For example, with 10 bytes of room and 25 offered, 10 are kept.
  const std::size_t room = kPortPendingLimit - std::min(kPortPendingLimit, pending_.size());
  pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + std::min(room, bytes.size()));
}

// Returns false and changes nothing unless the port is connected. Otherwise it tells the driver,
// which uses a separate message for printer ports, and retries after kPortRetryMs.
bool VirtualPort::LoseLink() {
  if (state_ != PortState::kConnected) return false;
  context_.Send(
      TextMessage(IsPrinterPort() ? kTextPrinterLinkLost : kTextLinkLost, record_.info.BD_ADDR));
  remote_.reset();
  device_ = nullptr;
  state_ = PortState::kWaiting;
  timer_ = context_.After(kPortRetryMs, [this] { Connect(); });
  return true;
}

void VirtualPort::Connect() {
  state_ = PortState::kOpening;
  SetBusy(true);
  // The attempt number is taken here so the pairing callback can tell whether a later Connect or a
  // Closed has superseded it.
  const std::uint64_t attempt = ++attempt_;
  const ScenarioDevice* device = context_.FindDevice(record_.info.BD_ADDR);
  if (!context_.Reachable(device)) {
    // An unreachable device is treated like a page timeout: the failure comes after kPageTimeoutMs
    // and is retried.
    timer_ = context_.After(kPageTimeoutMs, [this] { ConnectFailed(true); });
    return;
  }
  // Without any authentication requirement the link comes up after the device's scripted connect
  // delay.
  if ((record_.info.Security & kRecordAuthentication) == 0 && !device->authentication) {
    timer_ = context_.After(device->connect_delay_ms, [this] { Establish(); });
    return;
  }
  pairing_.Authenticate(record_.info.BD_ADDR, [this, alive = std::weak_ptr<int>(lifetime_), attempt,
                                               device](PinOutcome outcome) {
    // The weak pointer detects a port destroyed before the answer arrived, and the attempt check
    // drops answers for an old attempt.
    if (alive.expired() || attempt != attempt_) return;
    if (outcome == PinOutcome::kPaired) {
      timer_ = context_.After(device->connect_delay_ms, [this] { Establish(); });
    } else {
      // A failed pairing does not retry; the port becomes inactive.
      ConnectFailed(false);
    }
  });
}

// Looks the device up again because it may have become unreachable during the delay. A device that
// is reachable but lacks a matching service fails the same way and is retried.
void VirtualPort::Establish() {
  const ScenarioDevice* device = context_.FindDevice(record_.info.BD_ADDR);
  const ScenarioService* service = context_.Reachable(device) ? FindService(*device) : nullptr;
  if (service == nullptr) {
    ConnectFailed(true);
    return;
  }
  SetBusy(false);
  device_ = device;
  remote_ = MakeRemoteEndpoint(*service);
  state_ = PortState::kConnected;
  if (!pending_.empty()) {
    // The buffer is moved out and cleared before delivery, so the moved-from vector is in a known
    // empty state.
    const std::vector<std::uint8_t> waiting = std::move(pending_);
    pending_.clear();
    Deliver(waiting);
  }
}

// Passing true sends the port back to waiting with a new Connect after kPortRetryMs. Passing false
// leaves it inactive until the next open.
void VirtualPort::ConnectFailed(bool retry) {
  SetBusy(false);
  context_.Send(TextMessage(kTextConnectFailed, record_.info.BD_ADDR));
  if (retry) {
    state_ = PortState::kWaiting;
    timer_ = context_.After(kPortRetryMs, [this] { Connect(); });
  } else {
    state_ = PortState::kInactive;
  }
}

// Dereferences remote_, so it may be called only while connected. The sent counter includes the
// bytes that were held back while connecting.
void VirtualPort::Deliver(std::span<const std::uint8_t> bytes) {
  sent_ += static_cast<std::uint32_t>(bytes.size());
  const std::vector<std::uint8_t> answer = remote_->Receive(bytes);
  // An empty answer sends nothing to the port and leaves the received counter unchanged.
  if (answer.empty()) return;
  received_ += static_cast<std::uint32_t>(answer.size());
  context_.output().ToPort(record_.port, answer);
}

void VirtualPort::SetBusy(bool busy) {
  // Repeated calls with the same value do nothing, so Begin and End on the stack always alternate.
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
  // Zero marks that no timer is pending.
  timer_ = 0;
}

const ScenarioService* VirtualPort::FindService(const ScenarioDevice& device) const {
  const auto find = [&](auto&& matches) -> const ScenarioService* {
    const auto it = std::find_if(device.services.begin(), device.services.end(), matches);
    return it == device.services.end() ? nullptr : &*it;
  };
  const ScenarioService* service = nullptr;
  const TvCOMInfo& info = record_.info;
  // PSM 3 is RFCOMM, so these services are matched by server channel. Unknown and HCRP services
  // are excluded even when their channel is equal.
  if (info.PSM == 3) {
    service = find([&](const ScenarioService& s) {
      return s.scn == info.SCN && s.type != kServiceTypeUnknown && s.type != kServiceTypeHcrp;
    });
  } else if (IsHcrpService(info.UUID)) {
    // HCRP services are told apart by their control PSM.
    service = find([&](const ScenarioService& s) {
      return s.type == kServiceTypeHcrp && s.control_psm == info.PSM_Control;
    });
  } else {
    service = find([&](const ScenarioService& s) { return s.psm == info.PSM && s.psm != 3; });
  }
  if (service == nullptr) {
    // If the protocol-specific match finds nothing, the first service with the record's UUID is
    // used.
    service = find([&](const ScenarioService& s) { return s.uuid == info.UUID; });
  }
  return service;
}

bool VirtualPort::IsPrinterPort() const { return IsPrinterService(record_.info.UUID); }

// Appends one fixed-layout entry to out: port kind (1 for LPT), port number, state, received and
// sent counts, address, and link data. Both link branches write ten bytes.
void VirtualPort::AppendStatus(std::vector<std::uint8_t>& out) const {
  ByteWriter entry;
  entry.Le16(record_.port.kind() == PortKind::kLpt ? 1 : 0)
      .Le16(static_cast<std::uint16_t>(record_.port.number()))
      .Le32(static_cast<std::uint32_t>(state_))
      .Le32(received_)
      .Le32(sent_);
  if (record_.info.LocalService && device_ == nullptr) {
    // A local-service port with no connected device reports six zero bytes in place of an address.
    entry.Zeros(6);
  } else {
    entry.Bytes(record_.info.BD_ADDR);
  }
  if (state_ == PortState::kConnected && device_ != nullptr) {
    const LinkScript& link = device_->link;
    entry.Byte(link.level).Byte(0).Le16(link.quality).Le16(link.rssi);
    entry.Byte(link.master ? 1 : 0).Zeros(3);
  } else {
    entry.Byte(0).Byte(0).Le16(kNoLinkValue).Le16(kNoLinkValue).Zeros(4);
  }
  out.insert(out.end(), entry.bytes().begin(), entry.bytes().end());
}

std::string VirtualPort::Describe() const {
  // Builds a line of the form port, state, peer (own service or address), the quoted service name
  // if there is one, then the open count and both byte counters.
  std::string line = record_.port.Text() + ": " + StateWord(state_);
  line += record_.info.LocalService ? ", own service" : ", to " + AddressText(record_.info.BD_ADDR);
  if (!record_.info.ServiceName.empty()) line += " \"" + record_.info.ServiceName + "\"";
  line += ", open " + std::to_string(open_count_) + ", received " + std::to_string(received_) +
          ", sent " + std::to_string(sent_);
  return line;
}

}  // namespace vornik::sim
