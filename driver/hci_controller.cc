/*
 * Emulates the controller side of HCI commands: Handle checks each command's parameter size,
 * answers adapter and radio queries at once with a Command Complete, and for inquiry and remote
 * name sends a Command Status and leaves the work to the radio. The radio reports back through the
 * DiscoveryListener callbacks registered in the constructor, and these become result and
 * completion events. The command path and those callbacks share the inquiry state, and only
 * CompleteInquiry sends Inquiry Complete, stopping the inquiry first.
 */
#include "driver/hci_controller.h"

#include "driver/driver_requests.h"

#include <algorithm>

#include "driver/byte_writer.h"
#include "driver/radio_forms.h"

namespace vornik::driver {
namespace {

constexpr std::uint8_t kHciInvalidParameters = 0x12;

// The inquiry access codes: the general one (0x9E8B33) and the dedicated ones next to it.
bool IsInquiryAccessCode(std::span<const std::uint8_t> lap) {
  // The bytes come least significant first, so 33 8B 9E is the general code; the low byte may run
  // from 00 to 3F, and 40 8B 9E is rejected.
  return lap[2] == 0x9E && lap[1] == 0x8B && lap[0] <= 0x3F;
}

}  // namespace

HciController::HciController(DriverContext& context, Radio& radio)
    : context_(context), radio_(radio) {
  radio_.Attach(*this);
}

HciController::Verdict HciController::Handle(std::uint16_t hci_opcode,
                                             std::span<const std::uint8_t> parameters) {
  // A size mismatch returns kInvalidLength and sends no event from here.
  const auto expect = [&](std::size_t size) { return parameters.size() == size; };
  switch (hci_opcode) {
    case kHciInquiry:
      // Five bytes: the three access-code bytes, the length and the response limit, as
      // StartInquiry reads them.
      if (!expect(5)) return Verdict::kInvalidLength;
      StartInquiry(parameters);
      return Verdict::kTaken;
    case kHciInquiryCancel: {
      if (!expect(0)) return Verdict::kInvalidLength;
      // Read before StopInquiry clears it, so a cancel with nothing running still stops the radio
      // but answers Command Disallowed.
      const bool running = InquiryRunning();
      StopInquiry();
      const std::uint8_t status[] = {running ? kHciSuccess : kHciCommandDisallowed};
      Complete(hci_opcode, status);
      return Verdict::kTaken;
    }
    case kHciRemoteNameRequest:
      if (!expect(10)) return Verdict::kInvalidLength;
      RequestName(parameters);
      return Verdict::kTaken;
    case kHciChangeLocalName:
      // One to kHciNameLength bytes; ChangeLocalName cuts the name at the first zero byte.
      if (parameters.empty() || parameters.size() > kHciNameLength) return Verdict::kInvalidLength;
      ChangeLocalName(parameters);
      return Verdict::kTaken;
    case kHciReadLocalName: {
      if (!expect(0)) return Verdict::kInvalidLength;
      ByteWriter out;
      out.Byte(kHciSuccess);
      NameField(out, context_.adapter().name);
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
      std::copy_n(parameters.begin(), 3, context_.adapter().class_of_device.begin());
      const std::uint8_t status[] = {kHciSuccess};
      Complete(hci_opcode, status);
      return Verdict::kTaken;
    }
    case kHciReadLocalFeatures: {
      if (!expect(0)) return Verdict::kInvalidLength;
      ByteWriter out;
      out.Byte(kHciSuccess).Bytes(radio_.Local().features);
      Complete(hci_opcode, out.bytes());
      return Verdict::kTaken;
    }
    case kHciReadBdAddr: {
      if (!expect(0)) return Verdict::kInvalidLength;
      ByteWriter out;
      out.Byte(kHciSuccess).Bytes(radio_.Local().address);
      Complete(hci_opcode, out.bytes());
      return Verdict::kTaken;
    }
    case kHciReadRevision: {
      if (!expect(0)) return Verdict::kInvalidLength;
      ByteWriter out;
      out.Byte(kHciSuccess).Text(radio_.Local().revision).Byte(0);
      Complete(hci_opcode, out.bytes());
      return Verdict::kTaken;
    }
    default:
      return Verdict::kUnknownOpcode;
  }
}

void HciController::StartInquiry(std::span<const std::uint8_t> parameters) {
  const std::uint8_t length = parameters[3];
  if (InquiryRunning()) {
    context_.Send(CommandStatus(kHciCommandDisallowed, kHciInquiry));
    return;
  }
  // The length counts units of kInquiryUnitMs: 1 to 0x30 is accepted, and a length of 8 makes the
  // radio search for 8 × 1280 = 10240 ms.
  if (!IsInquiryAccessCode(parameters.first(3)) || length < 1 || length > 0x30) {
    context_.Send(CommandStatus(kHciInvalidParameters, kHciInquiry));
    return;
  }
  context_.Send(CommandStatus(kHciSuccess, kHciInquiry));
  ++inquiries_;
  inquiry_running_ = true;
  // When the failure source yields a status for kFailInquiry, no radio search starts and the
  // inquiry completes with that status, cut to one byte, after one unit.
  if (const std::optional<std::uint32_t> status = context_.failures().Take(kFailInquiry)) {
    // A failing inquiry ends after its first unit, without results.
    failing_inquiry_ = context_.After(kInquiryUnitMs, [this, status = *status] {
      failing_inquiry_.reset();
      CompleteInquiry(static_cast<std::uint8_t>(status));
    });
    return;
  }
  // Only a real inquiry clears the reported list and sets the limit; an injected failure leaves
  // the previous inquiry's addresses for Describe.
  inquiry_reported_.clear();
  inquiry_limit_ = parameters[4];
  radio_.StartInquiry(length * kInquiryUnitMs);
}

void HciController::DevicesFound(std::span<const FoundDevice> devices) {
  if (!inquiry_running_) return;
  std::size_t count = devices.size();
  // A limit caps the batch at what is still allowed: limit 5, 3 reported and a batch of 4 keep
  // only the first 2.
  if (inquiry_limit_ != 0) count = std::min(count, inquiry_limit_ - inquiry_reported_.size());
  const std::span<const FoundDevice> kept = devices.first(count);
  // Each Inquiry Result carries at most kMaxInquiryResponses devices; with 7 kept and a maximum of
  // 3 the events hold 3, 3 and 1.
  for (std::size_t at = 0; at < kept.size(); at += kMaxInquiryResponses) {
    const std::size_t count = std::min(kMaxInquiryResponses, kept.size() - at);
    context_.Send(InquiryResult(kept.subspan(at, count)));
  }
  for (const FoundDevice& device : kept) inquiry_reported_.push_back(device.address);
  // Reaching the limit ends the inquiry with success before the radio's duration runs out; an
  // unlimited inquiry waits for InquiryEnded.
  if (inquiry_limit_ != 0 && inquiry_reported_.size() >= inquiry_limit_) {
    CompleteInquiry(kHciSuccess);
  }
}

void HciController::InquiryEnded() {
  // The radio's own end is ignored when the inquiry already completed through its limit, a cancel
  // or a Reset, so one Inquiry Complete goes out.
  if (inquiry_running_) CompleteInquiry(kHciSuccess);
}

void HciController::StopInquiry() {
  // Cancels the pending failure timer so it cannot complete a stopped inquiry; the radio is told
  // to cancel even when nothing runs, and the reported addresses stay.
  if (failing_inquiry_) context_.timers().Cancel(*failing_inquiry_);
  failing_inquiry_.reset();
  radio_.CancelInquiry();
  inquiry_running_ = false;
}

void HciController::CompleteInquiry(std::uint8_t status) {
  StopInquiry();
  context_.Send(InquiryComplete(status));
}

void HciController::RequestName(std::span<const std::uint8_t> parameters) {
  BD_ADDR address{};
  std::copy_n(parameters.begin(), 6, address.begin());
  context_.Send(CommandStatus(kHciSuccess, kHciRemoteNameRequest));
  radio_.RequestName(address);
}

void HciController::NameResolved(const BD_ADDR& address, std::uint8_t status,
                                 const std::string& name) {
  context_.Send(RemoteNameComplete(status, address, name));
}

void HciController::ChangeLocalName(std::span<const std::uint8_t> parameters) {
  // The name ends at the first zero byte or at the end of the parameters: 41 42 00 00 gives "AB".
  const auto end = std::find(parameters.begin(), parameters.end(), 0);
  context_.adapter().name.assign(parameters.begin(), end);
  radio_.SetLocalName(context_.adapter().name);
  const std::uint8_t status[] = {kHciSuccess};
  Complete(kHciChangeLocalName, status);
}

void HciController::Complete(std::uint16_t hci_opcode,
                             std::span<const std::uint8_t> return_parameters) {
  context_.Send(CommandComplete(hci_opcode, return_parameters));
}

void HciController::Reset() { StopInquiry(); }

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

}  // namespace vornik::driver
