#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/driver_context.h"
#include "driver/radio.h"
#include "sim/scenario.h"

namespace vornik::sim {

// The radio of the scenario: its devices answer inquiries and name requests at the moments the
// scenario gives them, while they are in range, on the driver's virtual clock. A device pairs
// when the PIN given is its own (UTF-8; one without a PIN takes any that is not empty).
class ScenarioRadio : public driver::Radio {
 public:
  ScenarioRadio(driver::DriverContext& context, const ScenarioAdapter& adapter);

  const driver::LocalRadio& Local() const override { return local_; }

  void Attach(driver::DiscoveryListener& listener) override { discovery_ = &listener; }
  void Attach(driver::ServiceListener& listener) override { services_ = &listener; }
  void Attach(driver::PairingListener& listener) override { pairing_ = &listener; }
  void StartInquiry(driver::VirtualMs duration) override;
  void CancelInquiry() override;
  void RequestName(const driver::BD_ADDR& address) override;
  void QueryServices(const driver::BD_ADDR& address) override;
  void Pair(const driver::BD_ADDR& address) override;
  void AnswerPin(const driver::BD_ADDR& address, const std::optional<std::string>& pin) override;
  void Reset() override;

  // The device begins a pairing of its own and asks for a PIN.
  void AskForPin(const driver::BD_ADDR& address);

 private:
  void DeliverBatch(const std::vector<const ScenarioDevice*>& candidates);
  // Runs the next step of the pairing with `address` once the current call has returned.
  void Later(const driver::BD_ADDR& address, std::function<void()> step);

  driver::DriverContext& context_;
  driver::LocalRadio local_;
  driver::DiscoveryListener* discovery_ = nullptr;
  driver::ServiceListener* services_ = nullptr;
  driver::PairingListener* pairing_ = nullptr;
  std::vector<driver::VirtualTimers::Id> inquiry_timers_;
  std::map<std::uint64_t, driver::VirtualTimers::Id> name_timers_;  // pending name requests
  std::uint64_t next_name_key_ = 0;
  std::optional<driver::VirtualTimers::Id> query_timer_;
  // Pairings waiting for their PIN, and the timers of what they do next.
  std::set<driver::BD_ADDR> pin_wanted_;
  std::map<driver::BD_ADDR, driver::VirtualTimers::Id> pairing_timers_;
  std::uint32_t keys_made_ = 0;
};

// Inquiry results of devices that answered within the same half second come together.
inline constexpr driver::VirtualMs kInquiryBatchMs = 500;

}  // namespace vornik::sim
