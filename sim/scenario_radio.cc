#include "sim/scenario_radio.h"

#include <algorithm>

#include "driver/driver_messages.h"

namespace vornik::sim {

using driver::BD_ADDR;
using driver::FoundDevice;
using driver::ServiceAnswer;
using driver::VirtualMs;
using driver::VirtualTimers;

ScenarioRadio::ScenarioRadio(driver::DriverContext& context, const ScenarioAdapter& adapter)
    : context_(context) {
  local_ = {.address = adapter.address,
            .features = adapter.features,
            .revision = adapter.revision,
            .firmware = adapter.firmware};
}

void ScenarioRadio::StartInquiry(VirtualMs duration) {
  // Each device answers once, at its own moment; the answers of one half second travel together.
  std::map<VirtualMs, std::vector<const ScenarioDevice*>> batches;
  for (const ScenarioDevice& device : context_.devices()) {
    const VirtualMs answer = std::min<VirtualMs>(device.inquiry_response_ms, duration - 1);
    const VirtualMs batch = std::min(duration, (answer / kInquiryBatchMs + 1) * kInquiryBatchMs);
    batches[batch].push_back(&device);
  }
  for (const auto& [offset, candidates] : batches) {
    inquiry_timers_.push_back(
        context_.After(offset, [this, batch = candidates] { DeliverBatch(batch); }));
  }
  inquiry_timers_.push_back(context_.After(duration, [this] {
    CancelInquiry();
    discovery_->InquiryEnded();
  }));
}

void ScenarioRadio::DeliverBatch(const std::vector<const ScenarioDevice*>& candidates) {
  std::vector<FoundDevice> found;
  for (const ScenarioDevice* device : candidates) {
    if (!driver::InRange(*device, context_.now())) continue;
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
  for (VirtualTimers::Id id : inquiry_timers_) context_.timers().Cancel(id);
  inquiry_timers_.clear();
}

void ScenarioRadio::RequestName(const BD_ADDR& address) {
  const ScenarioDevice* device = context_.FindDevice(address);
  const bool reachable = context_.Reachable(device);
  const VirtualMs delay = reachable ? device->name_delay_ms : driver::kPageTimeoutMs;
  const std::uint8_t status = reachable ? device->name_status : driver::kHciPageTimeout;
  const std::string name = reachable && status == driver::kHciSuccess ? device->name : std::string();
  const std::uint64_t key = next_name_key_++;
  name_timers_[key] = context_.After(delay, [this, key, address, status, name] {
    name_timers_.erase(key);
    discovery_->NameResolved(address, status, name);
  });
}

void ScenarioRadio::QueryServices(const BD_ADDR& address) {
  const ScenarioDevice* device = context_.FindDevice(address);
  const VirtualMs delay = context_.Reachable(device) ? device->sdp_delay_ms : driver::kPageTimeoutMs;
  query_timer_ = context_.After(delay, [this, address] {
    query_timer_.reset();
    // Whether the device answers counts at the end of the query, not at its start.
    const ScenarioDevice* device = context_.FindDevice(address);
    ServiceAnswer answer;
    if (!context_.Reachable(device)) {
      answer.status = driver::kHciPageTimeout;
    } else {
      answer.status = device->sdp_status;
      answer.name = device->name;
      if (answer.status == 0) {
        answer.services.assign(device->services.begin(), device->services.end());
      }
    }
    services_->ServicesFound(address, answer);
  });
}

void ScenarioRadio::Pair(const BD_ADDR& address) { AskForPin(address); }

void ScenarioRadio::AskForPin(const BD_ADDR& address) {
  pin_wanted_.insert(address);
  Later(address, [this, address] { pairing_->PinRequested(address); });
}

void ScenarioRadio::AnswerPin(const BD_ADDR& address, const std::optional<std::string>& pin) {
  if (pin_wanted_.erase(address) == 0) return;
  const ScenarioDevice* device = context_.FindDevice(address);
  std::uint8_t status = driver::kHciPinMissing;
  if (pin) {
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
  Later(address, [this, address, status, key, name] {
    pairing_->PairingEnded(address, status, key, name);
  });
}

void ScenarioRadio::Later(const BD_ADDR& address, std::function<void()> step) {
  const auto [it, made] = pairing_timers_.try_emplace(address, 0);
  if (!made) context_.timers().Cancel(it->second);
  it->second = context_.After(0, [this, address, step = std::move(step)] {
    pairing_timers_.erase(address);
    step();
  });
}

void ScenarioRadio::Reset() {
  pin_wanted_.clear();
  for (const auto& [address, id] : pairing_timers_) context_.timers().Cancel(id);
  pairing_timers_.clear();
  if (query_timer_) context_.timers().Cancel(*query_timer_);
  query_timer_.reset();
  CancelInquiry();
  for (const auto& [key, id] : name_timers_) context_.timers().Cancel(id);
  name_timers_.clear();
}

}  // namespace vornik::sim
