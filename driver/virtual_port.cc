#include "driver/virtual_port.h"

#include <algorithm>
#include <cmath>

#include "driver/byte_writer.h"
#include "driver/radio_forms.h"

namespace vornik::driver {
namespace {

constexpr std::uint16_t kNoLinkValue = 0x1234;
constexpr std::uint32_t kRecordAuthentication = 0x01;  // bit of the record's Security value

// Text messages of the driver.
constexpr std::uint16_t kTextConnectFailed = 1;
constexpr std::uint16_t kTextLinkLost = 2;
constexpr std::uint16_t kTextPrinterLinkLost = 3;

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
                         PairingDesk& pairing)
    : record_(std::move(record)), context_(context), stack_(stack), pairing_(pairing) {}

VirtualPort::~VirtualPort() {
  CancelTimer();
  context_.timers().Cancel(traffic_timer_);
  SetBusy(false);
}

void VirtualPort::Opened() {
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
  if (open_count_ == 0 || --open_count_ > 0) return;
  CancelTimer();
  SetBusy(false);
  ++attempt_;
  remote_.reset();
  device_ = nullptr;
  pending_.clear();
  StopTraffic();
  outgoing_.clear();
  state_ = PortState::kClosing;
  timer_ = context_.After(kPortClosingMs, [this] { state_ = PortState::kNotInUse; });
}

void VirtualPort::FromApplication(std::span<const std::uint8_t> bytes) {
  if (state_ == PortState::kConnected && out_rate_ > 0) {
    outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
    return;
  }
  if (state_ == PortState::kConnected) {
    Deliver(bytes);
    return;
  }
  const std::size_t room = kPortPendingLimit - std::min(kPortPendingLimit, pending_.size());
  pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + std::min(room, bytes.size()));
}

bool VirtualPort::LoseLink() {
  if (state_ != PortState::kConnected) return false;
  context_.Send(TextMessage(IsPrinterPort() ? kTextPrinterLinkLost : kTextLinkLost,
                            device_ != nullptr ? device_->address : record_.info.BD_ADDR));
  Disconnect();
  return true;
}

bool VirtualPort::RemoteClose() {
  if (state_ != PortState::kConnected) return false;
  Disconnect();
  return true;
}

void VirtualPort::Disconnect() {
  StopTraffic();
  remote_.reset();
  device_ = nullptr;
  outgoing_.clear();
  state_ = PortState::kWaiting;
  // An own service waits for the next device; a client port calls its device again.
  if (!record_.info.LocalService) timer_ = context_.After(kPortRetryMs, [this] { Connect(); });
}

bool VirtualPort::ConnectedTo(const BD_ADDR& address) const {
  return state_ == PortState::kConnected && device_ != nullptr && device_->address == address;
}

std::string VirtualPort::Incoming(const BD_ADDR& address) {
  const std::string port = record_.port.Text();
  if (!record_.info.LocalService) return port + " is not an own service";
  if (state_ != PortState::kWaiting) {
    return port + " is " + StateWord(state_) + ", not waiting for a connection";
  }
  const std::uint32_t mode = context_.adapter().security_mode;
  if ((mode & kModeNotConnectable) != 0) return "the adapter is not connectable";
  if (!context_.Reachable(context_.FindDevice(address))) {
    return AddressText(address) + " is not in range";
  }
  state_ = PortState::kOpening;
  const std::uint64_t attempt = ++attempt_;
  if ((mode & kModeAuthentication) == 0 && (record_.info.Security & kRecordAuthentication) == 0) {
    Authorize(address, attempt);
    return {};
  }
  pairing_.AuthenticateIncoming(address, [this, alive = std::weak_ptr<int>(lifetime_), address,
                                          attempt](PinOutcome outcome) {
    if (alive.expired() || attempt != attempt_) return;
    if (outcome == PinOutcome::kPaired) {
      Authorize(address, attempt);
    } else {
      RefuseIncoming(attempt);
    }
  });
  return {};
}

void VirtualPort::Authorize(const BD_ADDR& address, std::uint64_t attempt) {
  if ((context_.adapter().security_mode & kModeAuthorization) == 0) {
    EstablishIncoming(address, attempt);
    return;
  }
  pairing_.RequestAuthorization(
      address, pairing_.NextAuthorizationId(),
      [this, alive = std::weak_ptr<int>(lifetime_), address, attempt](bool accepted) {
        if (alive.expired() || attempt != attempt_) return;
        if (accepted) {
          EstablishIncoming(address, attempt);
        } else {
          RefuseIncoming(attempt);
        }
      });
}

void VirtualPort::EstablishIncoming(const BD_ADDR& address, std::uint64_t attempt) {
  const ScenarioDevice* device = context_.FindDevice(address);
  if (attempt != attempt_ || !context_.Reachable(device)) {
    RefuseIncoming(attempt);
    return;
  }
  device_ = device;
  // The remote device is the client here: it takes what the own service's application sends.
  ScenarioService client;
  client.behaviour = ServiceBehaviour::kSink;
  remote_ = MakeRemoteEndpoint(client);
  state_ = PortState::kConnected;
  if (!pending_.empty()) {
    const std::vector<std::uint8_t> waiting = std::move(pending_);
    pending_.clear();
    FromApplication(waiting);
  }
}

void VirtualPort::RefuseIncoming(std::uint64_t attempt) {
  if (attempt == attempt_ && state_ == PortState::kOpening) state_ = PortState::kWaiting;
}

void VirtualPort::SetTraffic(bool towards_remote, std::uint32_t rate) {
  (towards_remote ? out_rate_ : in_rate_) = rate;
  (towards_remote ? out_credit_ : in_credit_) = 0;
  if (towards_remote && rate == 0 && !outgoing_.empty() && remote_) {
    const std::vector<std::uint8_t> waiting = std::move(outgoing_);
    outgoing_.clear();
    Deliver(waiting);
  }
  ScheduleTraffic(context_.now());
}

void VirtualPort::StopTraffic() {
  in_rate_ = out_rate_ = 0;
  ScheduleTraffic(context_.now());
}

void VirtualPort::ScheduleTraffic(VirtualMs from) {
  context_.timers().Cancel(traffic_timer_);
  traffic_timer_ = 0;
  if (in_rate_ == 0 && out_rate_ == 0) return;
  const auto step = static_cast<VirtualMs>(
      std::max(1.0, std::round(kTrafficStepRealMs * context_.time_scale())));
  // Counted from the step's own due time: a clock that jumps far still plays every step.
  traffic_timer_ = context_.timers().Schedule(from + step, [this, from, step] {
    TrafficStep(static_cast<double>(step) / context_.time_scale() / 1000);
    ScheduleTraffic(from + step);
  });
}

bool VirtualPort::AcceptsInput() const { return outgoing_.size() < kPortPendingLimit; }

void VirtualPort::TrafficStep(double step_real_s) {
  if (state_ == PortState::kConnected) {
    in_credit_ += in_rate_ * step_real_s;
    out_credit_ += out_rate_ * step_real_s;
    const auto in_now = static_cast<std::size_t>(in_credit_);
    if (in_now > 0) {
      in_credit_ -= static_cast<double>(in_now);
      std::vector<std::uint8_t> bytes(in_now);
      for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>('0' + pattern_++ % 64);
      received_ += static_cast<std::uint32_t>(bytes.size());
      context_.output().ToPort(record_.port, bytes);
    }
    const std::size_t out_now = std::min(outgoing_.size(), static_cast<std::size_t>(out_credit_));
    // Credit does not pile up while the application has nothing to send.
    out_credit_ = outgoing_.empty() ? 0 : out_credit_ - static_cast<double>(out_now);
    if (out_now > 0) {
      const std::vector<std::uint8_t> taken(
          outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(out_now));
      outgoing_.erase(outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(out_now));
      Deliver(taken);
    }
  } else {
    in_credit_ = out_credit_ = 0;
  }
}

void VirtualPort::Connect() {
  state_ = PortState::kOpening;
  SetBusy(true);
  const std::uint64_t attempt = ++attempt_;
  const ScenarioDevice* device = context_.FindDevice(record_.info.BD_ADDR);
  if (!context_.Reachable(device)) {
    timer_ = context_.After(kPageTimeoutMs, [this] { ConnectFailed(true); });
    return;
  }
  if ((record_.info.Security & kRecordAuthentication) == 0 && !device->authentication) {
    timer_ = context_.After(device->connect_delay_ms, [this] { Establish(); });
    return;
  }
  pairing_.Authenticate(record_.info.BD_ADDR, [this, alive = std::weak_ptr<int>(lifetime_), attempt,
                                               device](PinOutcome outcome) {
    if (alive.expired() || attempt != attempt_) return;
    if (outcome == PinOutcome::kPaired) {
      timer_ = context_.After(device->connect_delay_ms, [this] { Establish(); });
    } else {
      ConnectFailed(false);
    }
  });
}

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
    const std::vector<std::uint8_t> waiting = std::move(pending_);
    pending_.clear();
    Deliver(waiting);
  }
}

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

void VirtualPort::Deliver(std::span<const std::uint8_t> bytes) {
  sent_ += static_cast<std::uint32_t>(bytes.size());
  const std::vector<std::uint8_t> answer = remote_->Receive(bytes);
  if (answer.empty()) return;
  received_ += static_cast<std::uint32_t>(answer.size());
  context_.output().ToPort(record_.port, answer);
}

void VirtualPort::SetBusy(bool busy) {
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

const ScenarioService* VirtualPort::FindService(const ScenarioDevice& device) const {
  const auto find = [&](auto&& matches) -> const ScenarioService* {
    const auto it = std::find_if(device.services.begin(), device.services.end(), matches);
    return it == device.services.end() ? nullptr : &*it;
  };
  const ScenarioService* service = nullptr;
  const PortRecordValues& info = record_.info;
  if (info.PSM == 3) {
    service = find([&](const ScenarioService& s) {
      return s.scn == info.SCN && s.type != kServiceTypeUnknown && s.type != kServiceTypeHcrp;
    });
  } else if (IsHcrpService(info.UUID)) {
    service = find([&](const ScenarioService& s) {
      return s.type == kServiceTypeHcrp && s.control_psm == info.PSM_Control;
    });
  } else {
    service = find([&](const ScenarioService& s) { return s.psm == info.PSM && s.psm != 3; });
  }
  if (service == nullptr) {
    service = find([&](const ScenarioService& s) { return s.uuid == info.UUID; });
  }
  return service;
}

bool VirtualPort::IsPrinterPort() const { return IsPrinterService(record_.info.UUID); }

void VirtualPort::AppendStatus(std::vector<std::uint8_t>& out) const {
  ByteWriter entry;
  entry.Le16(record_.port.kind() == PortKind::kLpt ? 1 : 0)
      .Le16(static_cast<std::uint16_t>(record_.port.number()))
      .Le32(static_cast<std::uint32_t>(state_))
      .Le32(received_)
      .Le32(sent_);
  if (record_.info.LocalService) {
    // An own service names the device that connected to it, if any.
    if (device_ != nullptr) {
      entry.Bytes(device_->address);
    } else {
      entry.Zeros(6);
    }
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
  std::string line = record_.port.Text() + ": " + StateWord(state_);
  line += record_.info.LocalService ? ", own service" : ", to " + AddressText(record_.info.BD_ADDR);
  if (!record_.info.ServiceName.empty()) line += " \"" + record_.info.ServiceName + "\"";
  if (record_.info.LocalService && device_ != nullptr)
    line += " from " + AddressText(device_->address);
  line += ", open " + std::to_string(open_count_) + ", received " + std::to_string(received_) +
          ", sent " + std::to_string(sent_);
  if (in_rate_ > 0) line += ", in " + std::to_string(in_rate_) + " B/s";
  if (out_rate_ > 0) line += ", out " + std::to_string(out_rate_) + " B/s";
  return line;
}

}  // namespace vornik::driver
