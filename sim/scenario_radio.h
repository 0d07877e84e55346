#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "sim/driver_context.h"
#include "sim/radio.h"

namespace vornik::sim {

// The radio of the scenario: its devices answer inquiries and name requests at the moments the
// scenario gives them, while they are in range, on the driver's virtual clock.
class ScenarioRadio : public Radio {
 public:
  explicit ScenarioRadio(DriverContext& context);

  const LocalRadio& Local() const override { return local_; }

  void Attach(DiscoveryListener& listener) override { discovery_ = &listener; }
  void Attach(ServiceListener& listener) override { services_ = &listener; }
  void StartInquiry(VirtualMs duration) override;
  void CancelInquiry() override;
  void RequestName(const BD_ADDR& address) override;
  void QueryServices(const BD_ADDR& address) override;
  void Reset() override;

 private:
  void DeliverBatch(const std::vector<const ScenarioDevice*>& candidates);

  DriverContext& context_;
  LocalRadio local_;
  DiscoveryListener* discovery_ = nullptr;
  ServiceListener* services_ = nullptr;
  std::vector<VirtualTimers::Id> inquiry_timers_;
  std::map<std::uint64_t, VirtualTimers::Id> name_timers_;  // pending name requests
  std::uint64_t next_name_key_ = 0;
  std::optional<VirtualTimers::Id> query_timer_;
};

// Inquiry results of devices that answered within the same half second come together.
inline constexpr VirtualMs kInquiryBatchMs = 500;

}  // namespace vornik::sim
