#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/driver_context.h"
#include "driver/radio.h"

namespace vornik::driver {

// The Bluetooth controller behind the HCI pass-through: inquiries and remote name requests, which
// the radio carries out, and the commands about the local adapter.
class HciController : private DiscoveryListener {
 public:
  // `radio` outlives the controller.
  HciController(DriverContext& context, Radio& radio);

  enum class Verdict {
    kTaken,          // answered (now or later) through HCI events
    kUnknownOpcode,  // the controller does not know the command
    kInvalidLength,  // the command's parameters have the wrong size
  };

  // One command of the pass-through; `parameters` are exactly its n parameter bytes.
  Verdict Handle(std::uint16_t hci_opcode, std::span<const std::uint8_t> parameters);

  bool InquiryRunning() const { return inquiry_running_; }
  // Forgets the running inquiry, without events (the radio drops its part).
  void Reset();
  std::vector<std::string> Describe() const;

 private:
  void StartInquiry(std::span<const std::uint8_t> parameters);
  void StopInquiry();
  void CompleteInquiry(std::uint8_t status);
  void RequestName(std::span<const std::uint8_t> parameters);
  void ChangeLocalName(std::span<const std::uint8_t> parameters);
  void Complete(std::uint16_t hci_opcode, std::span<const std::uint8_t> return_parameters);

  void DevicesFound(std::span<const FoundDevice> devices) override;
  void InquiryEnded() override;
  void NameResolved(const BD_ADDR& address, std::uint8_t status, const std::string& name) override;

  DriverContext& context_;
  Radio& radio_;
  bool inquiry_running_ = false;
  std::optional<VirtualTimers::Id> failing_inquiry_;  // an inquiry that a test asked to fail
  std::vector<BD_ADDR> inquiry_reported_;
  std::size_t inquiry_limit_ = 0;  // Num_Responses; 0: unlimited
  unsigned inquiries_ = 0;
};

inline constexpr VirtualMs kInquiryUnitMs = 1280;

}  // namespace vornik::driver
