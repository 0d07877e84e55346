#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "driver/driver_context.h"
#include "driver/radio.h"
#include "sim/scenario.h"

namespace vornik::sim {

// The radio of the scenario: its devices answer inquiries and name requests at the moments the
// scenario gives them, while they are in range, on the driver's virtual clock.
class ScenarioRadio : public driver::Radio {
 public:
  ScenarioRadio(driver::DriverContext& context, const ScenarioAdapter& adapter);

  const driver::LocalRadio& Local() const override { return local_; }

  void Attach(driver::DiscoveryListener& listener) override { discovery_ = &listener; }
  void Attach(driver::ServiceListener& listener) override { services_ = &listener; }
  void StartInquiry(driver::VirtualMs duration) override;
  void CancelInquiry() override;
  void RequestName(const driver::BD_ADDR& address) override;
  void QueryServices(const driver::BD_ADDR& address) override;
  void Reset() override;

 private:
  void DeliverBatch(const std::vector<const ScenarioDevice*>& candidates);

  driver::DriverContext& context_;
  driver::LocalRadio local_;
  driver::DiscoveryListener* discovery_ = nullptr;
  driver::ServiceListener* services_ = nullptr;
  std::vector<driver::VirtualTimers::Id> inquiry_timers_;
  std::map<std::uint64_t, driver::VirtualTimers::Id> name_timers_;  // pending name requests
  std::uint64_t next_name_key_ = 0;
  std::optional<driver::VirtualTimers::Id> query_timer_;
};

// Inquiry results of devices that answered within the same half second come together.
inline constexpr driver::VirtualMs kInquiryBatchMs = 500;

}  // namespace vornik::sim
