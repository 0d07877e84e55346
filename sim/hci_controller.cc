/*
 * Answers HCI pass-through commands against the scenario. Local adapter commands get an immediate
 * Command Complete through Complete. Inquiries and remote name requests first send a Command
 * Status, then schedule their later events with context_.After and keep the timer ids. A non-empty
 * inquiry_timers_ is what marks an inquiry as running, so every path that ends an inquiry must
 * cancel and clear that list. Reset drops all pending timers without sending any event.
 */
#include "sim/hci_controller.h"

#include "sim/driver_requests.h"

#include <algorithm>
#include <map>

#include "sim/radio_forms.h"
#include "sim/byte_writer.h"

namespace vornik::sim {
namespace {

// This is the status sent when the inquiry parameters fail validation.
constexpr std::uint8_t kHciInvalidParameters = 0x12;

// The inquiry access codes: the general one (0x9E8B33) and the dedicated ones next to it.
bool IsInquiryAccessCode(std::span<const std::uint8_t> lap) {
  // The LAP arrives low byte first, so lap[2] is the high byte. This accepts 0x9E8B00 to 0x9E8B3F,
  // which includes the general code 0x9E8B33. The span must hold at least three bytes.
  return lap[2] == 0x9E && lap[1] == 0x8B && lap[0] <= 0x3F;
}

}  // namespace

// Each opcode's parameter size is checked before any work is done. kInvalidLength and
// kUnknownOpcode send no event, so the caller must answer those.
HciController::Verdict HciController::Handle(std::uint16_t hci_opcode,
                                             std::span<const std::uint8_t> parameters) {
  const auto expect = [&](std::size_t size) { return parameters.size() == size; };
  switch (hci_opcode) {
    // The five bytes are the three-byte LAP, the length in 1.28 s units, and Num_Responses.
    case kHciInquiry:
      if (!expect(5)) return Verdict::kInvalidLength;
      StartInquiry(parameters);
      return Verdict::kTaken;
    case kHciInquiryCancel: {
      if (!expect(0)) return Verdict::kInvalidLength;
      // Whether an inquiry was running is read before the timers are cleared. Cancelling sends no
      // Inquiry Complete, and cancelling with nothing running reports Command Disallowed.
      const bool running = InquiryRunning();
      for (VirtualTimers::Id id : inquiry_timers_) context_.timers().Cancel(id);
      inquiry_timers_.clear();
      const std::uint8_t status[] = {running ? kHciSuccess : kHciCommandDisallowed};
      Complete(hci_opcode, status);
      return Verdict::kTaken;
    }
    case kHciRemoteNameRequest:
      if (!expect(10)) return Verdict::kInvalidLength;
      RequestName(parameters);
      return Verdict::kTaken;
    case kHciChangeLocalName:
      // The name must be 1 to kHciNameLength bytes. ChangeLocalName relies on this bound.
      if (parameters.empty() || parameters.size() > kHciNameLength) return Verdict::kInvalidLength;
      ChangeLocalName(parameters);
      return Verdict::kTaken;
    case kHciReadLocalName: {
      if (!expect(0)) return Verdict::kInvalidLength;
      ByteWriter out;
      const std::string& name = context_.adapter().name;
      // The padding assumes the stored name is no longer than kHciNameLength. ChangeLocalName
      // keeps to this, because it never stores more bytes than it accepted.
      out.Byte(kHciSuccess).Text(name).Zeros(kHciNameLength - name.size());
      Complete(hci_opcode, out.bytes());
      return Verdict::kTaken;
    }
    case kHciReadClassOfDevice: {
      if (!expect(0)) return Verdict::kInvalidLength;
      ByteWriter out;
      out.Byte(kHciSuccess).Bytes(context_.adapter().class_of_device);
      Complete(hci_opcode, out.bytes());
      return Verdict::kTaken;
    }
    case kHciWriteClassOfDevice: {
      if (!expect(3)) return Verdict::kInvalidLength;
      // Writes the live adapter state, so a later Read Class of Device returns the new value.
      std::copy_n(parameters.begin(), 3, context_.adapter().class_of_device.begin());
      const std::uint8_t status[] = {kHciSuccess};
      Complete(hci_opcode, status);
      return Verdict::kTaken;
    }
    case kHciReadLocalFeatures: {
      if (!expect(0)) return Verdict::kInvalidLength;
      ByteWriter out;
      // The features and the BD_ADDR come from the scenario, which commands never change. The name
      // and class, in contrast, come from the mutable adapter().
      out.Byte(kHciSuccess).Bytes(context_.scenario().adapter.features);
      Complete(hci_opcode, out.bytes());
      return Verdict::kTaken;
    }
    case kHciReadBdAddr: {
      if (!expect(0)) return Verdict::kInvalidLength;
      ByteWriter out;
      out.Byte(kHciSuccess).Bytes(context_.scenario().adapter.address);
      Complete(hci_opcode, out.bytes());
      return Verdict::kTaken;
    }
    case kHciReadRevision: {
      if (!expect(0)) return Verdict::kInvalidLength;
      ByteWriter out;
      // The revision text is sent with a terminating NUL.
      out.Byte(kHciSuccess).Text(context_.scenario().adapter.revision).Byte(0);
      Complete(hci_opcode, out.bytes());
      return Verdict::kTaken;
    }
    default:
      return Verdict::kUnknownOpcode;
  }
}

void HciController::StartInquiry(std::span<const std::uint8_t> parameters) {
  const std::uint8_t length = parameters[3];
  // The running check comes first, so a second inquiry is disallowed even when its parameters are
  // also invalid.
  if (InquiryRunning()) {
    context_.Send(CommandStatus(kHciCommandDisallowed, kHciInquiry));
    return;
  }
  if (!IsInquiryAccessCode(parameters.first(3)) || length < 1 || length > 0x30) {
    context_.Send(CommandStatus(kHciInvalidParameters, kHciInquiry));
    return;
  }
  context_.Send(CommandStatus(kHciSuccess, kHciInquiry));
  ++inquiries_;
  // An armed failure still counts in inquiries_. It leaves inquiry_reported_ from the previous
  // inquiry untouched, because the list is only cleared below.
  if (const std::optional<std::uint32_t> status = context_.failures().Take(kFailInquiry)) {
    // A failing inquiry ends after its first unit, without results.
    inquiry_timers_.push_back(context_.After(kInquiryUnitMs, [this, status = *status] {
      CompleteInquiry(static_cast<std::uint8_t>(status));
    }));
    return;
  }
  inquiry_reported_.clear();
  inquiry_limit_ = parameters[4];
  // For example, a length of 8 gives 10240 ms, and the maximum of 0x30 gives 61440 ms.
  const VirtualMs duration = length * kInquiryUnitMs;
  // Each device answers once, at its own moment; the answers of one half second travel together.
  std::map<VirtualMs, std::vector<const ScenarioDevice*>> batches;
  for (const ScenarioDevice& device : context_.scenario().devices) {
    // Each answer is clamped to just before the end and then rounded up to the next multiple of
    // 500, with the result capped at the duration. For example, 400 goes to 500, and exactly 1000
    // goes to 1500. With a length of 1 (1280 ms), an answer of 5200 is clamped to 1279 and lands
    // at 1280.
    const VirtualMs answer = std::min<VirtualMs>(device.inquiry_response_ms, duration - 1);
    const VirtualMs batch = std::min(duration, (answer / kInquiryBatchMs + 1) * kInquiryBatchMs);
    batches[batch].push_back(&device);
  }
  // Each timer lambda copies its own device list. The map keeps the batches in order of offset.
  for (const auto& [offset, candidates] : batches) {
    inquiry_timers_.push_back(
        context_.After(offset, [this, batch = candidates] { DeliverInquiryBatch(batch); }));
  }
  // The completion timer joins the same list, so CompleteInquiry or Reset stops it together with
  // the batches.
  inquiry_timers_.push_back(context_.After(duration, [this] { CompleteInquiry(kHciSuccess); }));
}

void HciController::DeliverInquiryBatch(const std::vector<const ScenarioDevice*>& candidates) {
  std::vector<const ScenarioDevice*> found;
  for (const ScenarioDevice* device : candidates) {
    // Reaching the limit counts devices already reported plus those found in this batch. Range is
    // checked at delivery time, so a device outside range at that moment is skipped and does not
    // count.
    if (inquiry_limit_ != 0 && inquiry_reported_.size() + found.size() >= inquiry_limit_) break;
    if (InRange(*device, context_.now())) found.push_back(device);
  }
  // Splits the found devices into events of at most kMaxInquiryResponses each. For example, seven
  // found with a cap of four go out as four and then three.
  for (std::size_t at = 0; at < found.size(); at += kMaxInquiryResponses) {
    const std::size_t count = std::min(kMaxInquiryResponses, found.size() - at);
    context_.Send(InquiryResult(std::span(found).subspan(at, count)));
  }
  for (const ScenarioDevice* device : found) inquiry_reported_.push_back(device->address);
  // Reaching Num_Responses ends the inquiry early and cancels the remaining batches and the
  // duration timer.
  if (inquiry_limit_ != 0 && inquiry_reported_.size() >= inquiry_limit_) {
    CompleteInquiry(kHciSuccess);
  }
}

// The timers are cleared before the event is sent, so InquiryRunning is already false when the
// host receives Inquiry Complete.
void HciController::CompleteInquiry(std::uint8_t status) {
  for (VirtualTimers::Id id : inquiry_timers_) context_.timers().Cancel(id);
  inquiry_timers_.clear();
  context_.Send(InquiryComplete(status));
}

void HciController::RequestName(std::span<const std::uint8_t> parameters) {
  BD_ADDR address{};
  // Only the six address bytes are used, and the other four parameters are ignored.
  std::copy_n(parameters.begin(), 6, address.begin());
  context_.Send(CommandStatus(kHciSuccess, kHciRemoteNameRequest));
  const ScenarioDevice* device = context_.FindDevice(address);
  const bool reachable = context_.Reachable(device);
  // The device is dereferenced only when reachable, which relies on Reachable being false for a
  // null device. An unreachable device answers after the page timeout with kHciPageTimeout. A
  // reachable device with a failing name_status sends an empty name.
  const VirtualMs delay = reachable ? device->name_delay_ms : kPageTimeoutMs;
  const std::uint8_t status = reachable ? device->name_status : kHciPageTimeout;
  const std::string name = reachable && status == kHciSuccess ? device->name : std::string();
  // Each request gets its own key, so several pending requests, even to one address, keep separate
  // timers. The timer removes its own entry before sending.
  const std::uint64_t key = next_name_key_++;
  name_timers_[key] = context_.After(delay, [this, key, address, status, name] {
    name_timers_.erase(key);
    context_.Send(RemoteNameComplete(status, address, name));
  });
}

void HciController::ChangeLocalName(std::span<const std::uint8_t> parameters) {
  // The stored name ends at the first NUL or at the end of the parameters, whichever comes first.
  const auto end = std::find(parameters.begin(), parameters.end(), 0);
  context_.adapter().name.assign(parameters.begin(), end);
  const std::uint8_t status[] = {kHciSuccess};
  Complete(kHciChangeLocalName, status);
}

void HciController::Complete(std::uint16_t hci_opcode,
                             std::span<const std::uint8_t> return_parameters) {
  context_.Send(CommandComplete(hci_opcode, return_parameters));
}

// The inquiry count, the last found list and the limit survive a reset. Only the pending timers
// go.
void HciController::Reset() {
  for (VirtualTimers::Id id : inquiry_timers_) context_.timers().Cancel(id);
  for (const auto& [key, id] : name_timers_) context_.timers().Cancel(id);
  inquiry_timers_.clear();
  name_timers_.clear();
}

// The found list shows the last inquiry that got past the failure check, even after a later
// inquiry failed.
std::vector<std::string> HciController::Describe() const {
  std::vector<std::string> lines;
  lines.push_back("inquiries: " + std::to_string(inquiries_) +
                  (InquiryRunning() ? " (one running)" : ""));
  if (!inquiry_reported_.empty()) {
    std::string found = "last inquiry found:";
    for (const BD_ADDR& address : inquiry_reported_) found += " " + AddressText(address);
    lines.push_back(found);
  }
  return lines;
}

}  // namespace vornik::sim
