#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "sim/driver_context.h"

namespace vornik::sim {

// The simulated Bluetooth controller behind the HCI pass-through: inquiries over the scenario's
// devices, remote name requests, and the commands about the local adapter.
class HciController {
 public:
  explicit HciController(DriverContext& context) : context_(context) {}

  enum class Verdict {
    kTaken,          // answered (now or later) through HCI events
    kUnknownOpcode,  // the controller does not know the command
    kInvalidLength,  // the command's parameters have the wrong size
  };

  // One command of the pass-through; `parameters` are exactly its n parameter bytes.
  Verdict Handle(std::uint16_t hci_opcode, std::span<const std::uint8_t> parameters);

  bool InquiryRunning() const { return !inquiry_timers_.empty(); }
  // Stops the inquiry and forgets pending name requests, without events.
  void Reset();
  std::vector<std::string> Describe() const;

 private:
  void StartInquiry(std::span<const std::uint8_t> parameters);
  void DeliverInquiryBatch(const std::vector<const ScenarioDevice*>& candidates);
  void CompleteInquiry(std::uint8_t status);
  void RequestName(std::span<const std::uint8_t> parameters);
  void ChangeLocalName(std::span<const std::uint8_t> parameters);
  void Complete(std::uint16_t hci_opcode, std::span<const std::uint8_t> return_parameters);

  DriverContext& context_;
  std::vector<VirtualTimers::Id> inquiry_timers_;
  std::vector<BD_ADDR> inquiry_reported_;
  std::size_t inquiry_limit_ = 0;                           // Num_Responses; 0: unlimited
  std::map<std::uint64_t, VirtualTimers::Id> name_timers_;  // pending name requests
  std::uint64_t next_name_key_ = 0;
  unsigned inquiries_ = 0;
};

// Inquiry results of devices that answered within the same half second come as one event.
inline constexpr VirtualMs kInquiryBatchMs = 500;
inline constexpr VirtualMs kInquiryUnitMs = 1280;

}  // namespace vornik::sim
