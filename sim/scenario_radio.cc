/*
 * Simulates the remote side of a Bluetooth radio from scenario devices on a virtual clock:
 * inquiry, name requests, SDP queries, pairing and channels. Every answer is scheduled with
 * clock_.After and delivered later to discovery_, services_, pairing_ or channels_, not from
 * inside the call that asked for it; Post does this with a zero delay. Whether a device answers is
 * judged against its range at the moment of each step, so a device can leave range midway.
 * Channels live in channel_table_ from OpenChannel or ConnectFrom until End, Drop or Reset; each
 * holds its pending timer and, once open, a RemoteChannel that carries its data. Reset cancels the
 * timers this object keeps, and the destructor calls it.
 */
#include "sim/scenario_radio.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "driver/driver_messages.h"
#include "driver/radio_forms.h"

namespace vornik::sim {

using driver::BD_ADDR;
using driver::FoundDevice;
using driver::ServiceAnswer;
using driver::VirtualMs;
using driver::VirtualTimers;

namespace {

// The service of `device` that a channel to `target` reaches, or null: an RFCOMM server channel, an
// L2CAP PSM (of a printer's Hardcopy Cable Replacement service: its control or data channel), else
// the service with the UUID meant.
const ScenarioService* FindService(const ScenarioDevice& device,
                                   const driver::ChannelTarget& target) {
  const auto find = [&](auto&& matches) -> const ScenarioService* {
    const auto it = std::find_if(device.services.begin(), device.services.end(), matches);
    return it == device.services.end() ? nullptr : &*it;
  };
  const ScenarioService* service = nullptr;
  // On the RFCOMM PSM the target's scn selects the service; unknown and HCRP services never match
  // there.
  if (target.psm == driver::kRfcommPsm) {
    service = find([&](const ScenarioService& s) {
      return s.scn == target.scn && s.type != driver::kServiceTypeUnknown &&
             s.type != driver::kServiceTypeHcrp;
    });
  } else {
    // Any other PSM matches an HCRP service's control or data PSM, never its notification PSM, and
    // matches any other service by its own psm.
    service = find([&](const ScenarioService& s) {
      return s.type == driver::kServiceTypeHcrp
                 ? s.control_psm == target.psm || s.data_psm == target.psm
                 : s.psm == target.psm;
    });
  }
  // The UUID is tried only when the PSM or channel lookup found nothing and the target's UUID
  // differs from Uuid{}.
  if (service == nullptr && target.uuid != driver::Uuid{}) {
    service = find([&](const ScenarioService& s) { return s.uuid == target.uuid; });
  }
  return service;
}

// The device of `devices` with this address, or null; const or not as `devices` is.
template <typename Devices>
auto FindIn(Devices& devices, const driver::BD_ADDR& address) -> decltype(&devices.front()) {
  // The first device with the address wins.
  const auto it = std::find_if(devices.begin(), devices.end(), [&](const ScenarioDevice& device) {
    return device.address == address;
  });
  return it == devices.end() ? nullptr : &*it;
}

}  // namespace

// Of the adapter only address, features, revision and firmware are kept; the radio owns the
// devices.
ScenarioRadio::ScenarioRadio(driver::VirtualClock& clock, const ScenarioAdapter& adapter,
                             std::vector<ScenarioDevice> devices)
    : clock_(clock),
      local_{.address = adapter.address,
             .features = adapter.features,
             .revision = adapter.revision,
             .firmware = adapter.firmware},
      devices_(std::move(devices)) {}

// Cancels every pending timer this object keeps, so none of them fires into a destroyed radio.
ScenarioRadio::~ScenarioRadio() { Reset(); }

ScenarioDevice* ScenarioRadio::FindDevice(const BD_ADDR& address) {
  return FindIn(devices_, address);
}

const ScenarioDevice* ScenarioRadio::FindDevice(const BD_ADDR& address) const {
  return FindIn(devices_, address);
}

bool ScenarioRadio::Reachable(const ScenarioDevice* device) const {
  // A missing device counts as out of range, so callers can pass FindDevice's result straight in.
  return device != nullptr && InRange(*device, clock_.now());
}

void ScenarioRadio::StartInquiry(VirtualMs duration) {
  // Each device answers once, at its own moment; the answers of one half second travel together.
  std::map<VirtualMs, std::vector<const ScenarioDevice*>> batches;
  for (const ScenarioDevice& device : devices_) {
    // An answer due after the inquiry is pulled back to the last millisecond before its end.
    const VirtualMs answer = std::min<VirtualMs>(device.inquiry_response_ms, duration - 1);
    // Rounds up to the end of the answer's batch: with a batch length of 500 ms, answers at 300
    // and 499 go out at 500, 1200 goes out at 1500, and no batch goes past duration.
    const VirtualMs batch = std::min(duration, (answer / kInquiryBatchMs + 1) * kInquiryBatchMs);
    batches[batch].push_back(&device);
  }
  for (const auto& [offset, candidates] : batches) {
    // Each batch timer keeps its own copy of the device list; the ids are kept so CancelInquiry
    // can stop them.
    inquiry_timers_.push_back(
        clock_.After(offset, [this, batch = candidates] { DeliverBatch(batch); }));
  }
  // When the inquiry ends, the batch timers still pending are dropped before InquiryEnded is
  // reported.
  inquiry_timers_.push_back(clock_.After(duration, [this] {
    CancelInquiry();
    discovery_->InquiryEnded();
  }));
}

void ScenarioRadio::DeliverBatch(const std::vector<const ScenarioDevice*>& candidates) {
  std::vector<FoundDevice> found;
  for (const ScenarioDevice* device : candidates) {
    // Range is judged when the batch fires, not when the inquiry starts; a batch with no device in
    // range sends nothing.
    if (!InRange(*device, clock_.now())) continue;
    found.push_back({.address = device->address,
                     .page_scan_repetition_mode = device->page_scan_repetition_mode,
                     .page_scan_period_mode = device->page_scan_period_mode,
                     .page_scan_mode = device->page_scan_mode,
                     .class_of_device = device->class_of_device,
                     .clock_offset = device->clock_offset});
  }
  if (!found.empty()) discovery_->DevicesFound(found);
}

void ScenarioRadio::CancelInquiry() {
  for (VirtualTimers::Id id : inquiry_timers_) clock_.timers().Cancel(id);
  inquiry_timers_.clear();
}

void ScenarioRadio::RequestName(const BD_ADDR& address) {
  const ScenarioDevice* device = FindDevice(address);
  const bool reachable = Reachable(device);
  // An unknown or out-of-range device answers with a page timeout after kPageTimeoutMs; a
  // reachable one answers after its name_delay_ms with its name_status. Unlike QueryServices,
  // range is judged only when the request is made.
  const VirtualMs delay = reachable ? device->name_delay_ms : kPageTimeoutMs;
  const std::uint8_t status = reachable ? device->name_status : driver::kHciPageTimeout;
  // The name is sent only on success; a failing status gets an empty name.
  const std::string name =
      reachable && status == driver::kHciSuccess ? device->name : std::string();
  // Each request has its own key, so several can be pending at once; the timer removes its own
  // entry before reporting.
  const std::uint64_t key = next_name_key_++;
  name_timers_[key] = clock_.After(delay, [this, key, address, status, name] {
    name_timers_.erase(key);
    discovery_->NameResolved(address, status, name);
  });
}

void ScenarioRadio::QueryServices(const BD_ADDR& address) {
  const ScenarioDevice* device = FindDevice(address);
  // Only one query timer is kept; its delay follows whether the device is in range at the start.
  const VirtualMs delay = Reachable(device) ? device->sdp_delay_ms : kPageTimeoutMs;
  query_timer_ = clock_.After(delay, [this, address] {
    query_timer_.reset();
    // Whether the device answers counts at the end of the query, not at its start.
    const ScenarioDevice* device = FindDevice(address);
    ServiceAnswer answer;
    if (!Reachable(device)) {
      answer.status = driver::kHciPageTimeout;
    } else {
      answer.status = device->sdp_status;
      answer.name = device->name;
      // The service list is sent only with status 0; any other status sends the name and no
      // services.
      if (answer.status == 0) {
        answer.services.assign(device->services.begin(), device->services.end());
      }
    }
    services_->ServicesFound(address, answer);
  });
}

void ScenarioRadio::Post(std::function<void()> step) {
  // The timer's id is known only after After returns, so it is shared through a pointer that the
  // callback reads when it fires, to remove itself from posted_.
  const auto id = std::make_shared<driver::VirtualTimers::Id>();
  *id = clock_.After(0, [this, id, step = std::move(step)] {
    posted_.erase(*id);
    step();
  });
  // Keeping the id lets Reset cancel steps that have not yet run.
  posted_.insert(*id);
}

void ScenarioRadio::Pair(const BD_ADDR& address) { AskForPin(address); }

void ScenarioRadio::AskForPin(const BD_ADDR& address) {
  // A second request for an address whose PIN is still awaited is ignored, so one PinRequested is
  // reported per pending pairing.
  if (!pin_wanted_.insert(address).second) return;
  Post([this, address] { pairing_->PinRequested(address); });
}

void ScenarioRadio::AskForAuthorization(const BD_ADDR& address, std::uint16_t id) {
  // A request for an (address, id) pair already waiting is ignored in the same way.
  if (!authorization_wanted_.insert({address, id}).second) return;
  Post([this, address, id] { pairing_->AuthorizationRequested(address, id); });
}

void ScenarioRadio::AnswerAuthorization(const BD_ADDR& address, std::uint16_t id,
                                        bool /*granted*/) {
  // Nothing of the scenario's comes after the answer: the device only waited for it.
  authorization_wanted_.erase({address, id});
}

void ScenarioRadio::AnswerPin(const BD_ADDR& address, const std::optional<std::string>& pin) {
  // An answer nobody waited for is dropped without a reply.
  if (pin_wanted_.erase(address) == 0) return;
  const ScenarioDevice* device = FindDevice(address);
  std::uint8_t status = driver::kHciPinMissing;
  if (pin) {
    // A nullopt answer means the PIN is missing. A device without a scenario pin, or an unknown
    // address, accepts any non-empty PIN; a device with one needs an exact match, so "0000" fails
    // against "1234".
    const bool fits = device == nullptr || !device->pin ? !pin->empty() : *pin == *device->pin;
    status = fits ? driver::kHciSuccess : driver::kHciAuthenticationFailure;
  }
  driver::LinkKey key{};
  if (status == driver::kHciSuccess) {
    // A key unique to this pairing; its bytes mean nothing beyond that.
    const std::uint32_t serial = ++keys_made_;
    for (std::size_t i = 0; i < key.size(); ++i) {
      key[i] = static_cast<std::uint8_t>(address[i % 6] ^ (serial >> (8 * (i % 4))) ^ (i * 0x3B));
    }
  }
  const std::string name = device != nullptr ? device->name : std::string();
  // PairingEnded is reported before the channels waiting on this pairing move on.
  Post([this, address, status, key, name] {
    pairing_->PairingEnded(address, status, key, name);
    AfterPairing(address, status);
  });
}

void ScenarioRadio::AfterPairing(const BD_ADDR& address, std::uint8_t status) {
  std::vector<driver::ChannelId> waiting;
  // Ids are gathered first because End erases from channel_table_, which would break a loop over
  // it.
  for (const auto& [id, channel] : channel_table_) {
    if (channel.awaiting_pin && channel.address == address) waiting.push_back(id);
  }
  for (const driver::ChannelId id : waiting) {
    Channel& channel = channel_table_.at(id);
    channel.awaiting_pin = false;
    if (status != driver::kHciSuccess) {
      // A failed pairing ends each waiting channel with the pairing's status.
      End(id, driver::ChannelEnd::kFailed, status);
    } else {
      // A successful pairing starts the same connect delay that OpenChannel uses when no PIN is
      // needed.
      channel.timer =
          clock_.After(FindDevice(address)->connect_delay_ms, [this, id] { Establish(id); });
    }
  }
}

driver::ChannelId ScenarioRadio::OpenChannel(const driver::ChannelRequest& request) {
  // Ids are never reused within one radio; incoming channels draw from the same counter.
  const driver::ChannelId id = next_channel_++;
  Channel& channel = channel_table_[id];
  channel.address = request.address;
  channel.target = request.target;
  channel.test = request.test;
  const ScenarioDevice* device = FindDevice(request.address);
  // Three paths: an unreachable device fails with a page timeout after kPageTimeoutMs; a link that
  // needs authentication and is not paired waits for a PIN with no timer; otherwise Establish runs
  // after connect_delay_ms.
  if (!Reachable(device)) {
    channel.timer = clock_.After(kPageTimeoutMs, [this, id] {
      End(id, driver::ChannelEnd::kFailed, driver::kHciPageTimeout);
    });
  } else if ((request.authenticate || device->authentication) && !request.paired) {
    // The link stands; it is authenticated before the channel is made.
    channel.awaiting_pin = true;
    AskForPin(request.address);
  } else {
    channel.timer = clock_.After(device->connect_delay_ms, [this, id] { Establish(id); });
  }
  return id;
}

void ScenarioRadio::Establish(driver::ChannelId id) {
  const Channel& channel = channel_table_.at(id);
  const ScenarioDevice* device = FindDevice(channel.address);
  // Range is judged again when the delay ends.
  if (!Reachable(device)) {
    End(id, driver::ChannelEnd::kFailed, driver::kHciPageTimeout);
    return;
  }
  // A test channel to a device with a scripted result skips the service lookup; a connected result
  // opens with a default service's endpoint.
  if (channel.test && device->connection_test) {
    switch (device->connection_test->outcome) {
      case TestOutcome::kConnected:
        Open(id, *device, MakeRemoteEndpoint(ScenarioService{}));
        return;
      case TestOutcome::kFailed:
        End(id, driver::ChannelEnd::kFailed, device->connection_test->code);
        return;
      case TestOutcome::kClosed:
        End(id, driver::ChannelEnd::kClosed, 0);
        return;
      case TestOutcome::kSilent:
        End(id, driver::ChannelEnd::kSilent, 0);
        return;
    }
  }
  const ScenarioService* service = FindService(*device, channel.target);
  // With no matching service the channel is refused with the RFCOMM or L2CAP code, chosen by the
  // target's PSM.
  if (service == nullptr) {
    End(id, driver::ChannelEnd::kFailed,
        channel.target.psm == driver::kRfcommPsm ? driver::kRfcommRefused
                                                 : driver::kL2capRefused);
    return;
  }
  Open(id, *device, MakeRemoteEndpoint(*service));
}

void ScenarioRadio::Open(driver::ChannelId id, const ScenarioDevice& device,
                         std::unique_ptr<RemoteEndpoint> endpoint) {
  Channel& channel = channel_table_.at(id);
  // Data movement on the open channel is reported through Post, so Sent and Received never run
  // inside the RemoteChannel's own call; a part with nothing in it is not reported.
  channel.remote = std::make_unique<RemoteChannel>(
      clock_, std::move(endpoint), [this, id](std::size_t taken, std::vector<std::uint8_t> sent) {
        Post([this, id, taken, sent = std::move(sent)] {
          if (taken > 0) channels_->Sent(id, taken);
          if (!sent.empty()) channels_->Received(id, sent);
        });
      });
  // Traffic asked for while the channel was being made flows from now on.
  if (channel.in_rate > 0) channel.remote->SetTraffic(false, channel.in_rate);
  if (channel.out_rate > 0) channel.remote->SetTraffic(true, channel.out_rate);
  // ChannelOpened carries the device's link data.
  channels_->ChannelOpened(id, device.link);
}

void ScenarioRadio::End(driver::ChannelId id, driver::ChannelEnd how, std::uint16_t status) {
  // Drop comes first, so the channel is gone before ChannelEnded calls back.
  Drop(id);
  channels_->ChannelEnded(id, how, status);
}

// Unknown ids are ignored; otherwise the pending timer is cancelled and the RemoteChannel goes
// with the entry.
void ScenarioRadio::Drop(driver::ChannelId id) {
  const auto it = channel_table_.find(id);
  if (it == channel_table_.end()) return;
  clock_.timers().Cancel(it->second.timer);
  channel_table_.erase(it);
}

void ScenarioRadio::AcceptChannel(driver::ChannelId id) {
  // The check runs when the posted step fires: a channel that is gone or already open by then is
  // left alone.
  Post([this, id] {
    const auto it = channel_table_.find(id);
    if (it == channel_table_.end() || it->second.remote) return;
    const ScenarioDevice* device = FindDevice(it->second.address);
    if (!Reachable(device)) {
      End(id, driver::ChannelEnd::kLinkLost, 0);
      return;
    }
    // The remote device is the client here: it takes what the own service's application sends.
    ScenarioService client;
    client.behaviour = ServiceBehaviour::kSink;
    Open(id, *device, MakeRemoteEndpoint(client));
  });
}

// Closing is asked for by the driver itself, so no ChannelEnded is sent back.
void ScenarioRadio::CloseChannel(driver::ChannelId id) { Drop(id); }

void ScenarioRadio::Send(driver::ChannelId id, std::span<const std::uint8_t> bytes) {
  const auto it = channel_table_.find(id);
  if (it != channel_table_.end() && it->second.remote) it->second.remote->FromDriver(bytes);
}

bool ScenarioRadio::CanSend(driver::ChannelId id) const {
  const auto it = channel_table_.find(id);
  // Unknown channels and those not yet open report true; only an open channel's RemoteChannel can
  // refuse.
  return it == channel_table_.end() || !it->second.remote || it->second.remote->CanTake();
}

void ScenarioRadio::HoldReceiving(driver::ChannelId id, bool hold) {
  const auto it = channel_table_.find(id);
  if (it != channel_table_.end() && it->second.remote) it->second.remote->Hold(hold);
}

// Returns an error text for an unreachable device or an empty text on success; the incoming
// channel then waits in the table, with no timer, until the driver acts on it.
std::string ScenarioRadio::ConnectFrom(const BD_ADDR& address, const driver::ChannelTarget& local) {
  if (!Reachable(FindDevice(address))) return driver::AddressText(address) + " is not in range";
  const driver::ChannelId id = next_channel_++;
  Channel& channel = channel_table_[id];
  channel.address = address;
  channel.target = local;
  channel.incoming = true;
  Post([this, id, address, local] { channels_->IncomingChannel(id, address, local); });
  return {};
}

bool ScenarioRadio::CloseFromRemote(driver::ChannelId id) {
  // False for an unknown id; otherwise the channel is dropped now and the driver is told later
  // that it was closed.
  if (!channel_table_.contains(id)) return false;
  Drop(id);
  Post([this, id] { channels_->ChannelEnded(id, driver::ChannelEnd::kClosed, 0); });
  return true;
}

int ScenarioRadio::BreakLink(const BD_ADDR& address) {
  std::vector<driver::ChannelId> broken;
  // Only open channels count; those still being made keep waiting for their timers.
  for (const auto& [id, channel] : channel_table_) {
    if (channel.address == address && channel.remote) broken.push_back(id);
  }
  for (const driver::ChannelId id : broken) {
    Drop(id);
    Post([this, id] { channels_->ChannelEnded(id, driver::ChannelEnd::kLinkLost, 0); });
  }
  return static_cast<int>(broken.size());
}

bool ScenarioRadio::SetTraffic(driver::ChannelId id, bool towards_remote, std::uint32_t rate) {
  const auto it = channel_table_.find(id);
  if (it == channel_table_.end()) return false;
  Channel& channel = it->second;
  (towards_remote ? channel.out_rate : channel.in_rate) = rate;
  if (channel.remote) channel.remote->SetTraffic(towards_remote, rate);
  return true;
}

// Lists waiting authorizations first, then each channel as open or still being made.
std::vector<std::string> ScenarioRadio::Describe() const {
  std::vector<std::string> lines;
  for (const auto& [address, id] : authorization_wanted_) {
    lines.push_back("authorization " + std::to_string(id) + " from " +
                    driver::AddressText(address) + ": waiting");
  }
  for (const auto& [id, channel] : channel_table_) {
    lines.push_back("channel " + std::to_string(id) + (channel.incoming ? " from " : " to ") +
                    driver::AddressText(channel.address) +
                    (channel.remote ? ": open" + channel.remote->Describe()
                                    : std::string(": being made")));
  }
  return lines;
}

// Clears all pending work without reporting anything to the driver; each kind of timer is
// cancelled where it is kept.
void ScenarioRadio::Reset() {
  for (const auto& [id, channel] : channel_table_) clock_.timers().Cancel(channel.timer);
  channel_table_.clear();
  for (const driver::VirtualTimers::Id id : posted_) clock_.timers().Cancel(id);
  posted_.clear();
  pin_wanted_.clear();
  authorization_wanted_.clear();
  if (query_timer_) clock_.timers().Cancel(*query_timer_);
  query_timer_.reset();
  CancelInquiry();
  for (const auto& [key, id] : name_timers_) clock_.timers().Cancel(id);
  name_timers_.clear();
}

}  // namespace vornik::sim
