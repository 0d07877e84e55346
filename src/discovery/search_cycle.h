#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "discovery/device_connections.h"
#include "discovery/discovery_driver.h"
#include "discovery/environment.h"
#include "discovery/sdp_query_dialog.h"
#include "discovery/search_settings.h"
#include "link/c99_handlers.h"
#include "link/text_converter.h"
#include "platform/event_loop.h"
#include "ui/timer.h"

namespace vornik {

// What the search cycle needs of the main window and the OS layer.
struct SearchCycleServices {
  EventLoop& loop;
  const TextConverter& converter;
  // The main window's pause timer; the cycle sets its interval and its handler.
  Timer& pause_timer;
  // The status line, repainted at once.
  std::function<void(std::string)> set_status;
  std::function<BD_ADDR()> local_address;
  std::function<bool()> role_switch_capable;
  // The inquiry duration in seconds, for the driver's inquiries.
  std::function<void(int)> set_inquiry_duration;
  // Stores a remote device's name for the pair of adapters (the pairing key's DeviceName).
  std::function<void(const BD_ADDR& local, const BD_ADDR& remote, std::string_view name)>
      store_device_name;
};

// The search cycle: an inquiry, every reported device into the environment, then a walk over
// the list that queries the services of devices without any (when automatic queries are on) or
// asks the names of devices without one, the search-finished message and the pause before the
// next inquiry. While the driver reports the radio module busy, no new step starts unless the
// controller can switch roles. Also the entry of every service query (TlServiceDiscovery).
//
// User-interface thread only. TlServiceDiscovery processes pending messages while it waits, so
// every handler here may run inside it; the flags keep a second name loop from starting.
class TSearchCycle final : public SearchControl {
 public:
  // Every reference outlives the cycle.
  TSearchCycle(SearchCycleServices services, TEnvironment& environment, TFSDP2& sdp,
               DiscoveryDriver& driver);
  ~TSearchCycle() override;
  TSearchCycle(const TSearchCycle&) = delete;
  TSearchCycle& operator=(const TSearchCycle&) = delete;

  void SetConnections(DeviceConnections* connections) {
    connections_ = connections != nullptr ? connections : &no_connections_;
  }
  // Duration, pause, ageing limit, automatic search and queries, unknown services.
  void ApplySettings(const SearchSettings& settings);

  // Program start, the channel opened again by the driver package, and the end.
  void InitSearchState();
  void ResetSearchState();
  void FreeSearchState();

  void StartInquiry();
  // The raw Inquiry Result event (byte 2: count; 14-byte entries from byte 3).
  void InquiryResult(std::span<const std::uint8_t> event);
  void InquiryComplete(std::uint8_t status);
  void GetNextRemoteName();
  void RemoteNameRequest(const std::optional<RemoteNameReply>& reply);
  void GetNextRemoteNameFinished();
  void SetStackActivity(bool active);
  // Runs one service query of `device` and returns when it has ended (or the program ends).
  void TlServiceDiscovery(const TDeviceInfo* device, bool with_ui);

  // SearchControl.
  bool StackActive() const override { return stack_active_; }
  bool InquiryAndNameRequestDone() const override { return inquiry_and_name_request_done_; }
  bool RoleSwitchCapable() const override;
  void QueryServicesByUser(TDeviceInfo& device) override;
  void SearchNow() override;

  bool ActiveSDP() const { return active_sdp_; }
  bool FirstInquiryPending() const { return first_inquiry_pending_; }
  bool AutoSearch() const { return auto_search_; }
  bool AutoSDP() const { return auto_sdp_; }
  int InquiryResultCount() const { return inquiry_result_count_; }

  // How long TlServiceDiscovery waits for a query's completion before it gives the query up:
  // a driver that never answers must not hold the program in the wait.
  static constexpr Milliseconds kQueryBound{120000};
  // How long a finished query then waits for the module to report that it is idle again.
  static constexpr Milliseconds kStackSettleBound{3000};

 private:
  void Status(std::string text) const {
    if (services_.set_status) services_.set_status(std::move(text));
  }
  bool Blocked() const { return stack_active_ && !RoleSwitchCapable(); }

  SearchCycleServices services_;
  TEnvironment& environment_;
  TFSDP2& sdp_;
  DiscoveryDriver& driver_;
  NoDeviceConnections no_connections_;
  DeviceConnections* connections_ = &no_connections_;

  bool stack_active_ = false;
  bool inquiry_and_name_request_done_ = true;
  bool active_sdp_ = false;
  bool first_inquiry_pending_ = true;
  int inquiry_result_count_ = 0;
  int name_request_index_ = 0;
  bool auto_search_ = true;
  bool auto_sdp_ = true;
};

}  // namespace vornik
