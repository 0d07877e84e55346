#pragma once

#include <memory>

#include "discovery/discovery_driver.h"
#include "discovery/environment.h"
#include "discovery/sdp_query_dialog.h"
#include "discovery/search_cycle.h"
#include "platform/local_clock.h"
#include "shell/shell_parts.h"

namespace vornik {

class TForm1;

// The discovery subsystem in the main window: the page "Bluetooth Umgebung" with its device
// list, the search cycle and the service-query dialog "SDPWin2", fed by the driver's inquiry,
// name and SDP messages. The remote-ports and active-connections parts reach it through
// Environment() once they are made.
//
// User-interface thread only; the main window outlives the part.
class EnvironmentPart final : public ShellParts {
 public:
  explicit EnvironmentPart(TForm1& form);
  ~EnvironmentPart() override;

  TEnvironment& Environment() { return environment_; }
  TSearchCycle& SearchCycle() { return search_; }
  // The neighbours the tree and the cycle ask; none: nothing installed, nobody connected.
  void SetRemotePorts(RemotePorts* ports) { environment_.SetRemotePorts(ports); }
  void SetConnections(DeviceConnections* connections);

  Form* LayoutWindow(std::string_view section) override;
  void InitSearchState() override { search_.InitSearchState(); }
  void ResetSearchState() override { search_.ResetSearchState(); }
  void FreeSearchState() override { search_.FreeSearchState(); }
  std::string DeviceName(const BD_ADDR& address) const override;
  void LoadSorting(SettingsStore& store) override { environment_.LoadSorting(store); }
  void SaveSorting(SettingsStore& store) override { environment_.SaveSorting(store); }
  void LoadSettings(SettingsStore& store) override;
  void HideSdpWindow() override { sdp_.Hide(); }

  void DispatchResponse(std::span<const std::uint8_t> message) override;
  void SetStackActivity(bool active) override { search_.SetStackActivity(active); }
  void InquiryComplete(std::uint8_t status) override { search_.InquiryComplete(status); }
  void InquiryResult(std::span<const std::uint8_t> event) override { search_.InquiryResult(event); }
  void RemoteNameRequest(const std::optional<RemoteNameReply>& reply) override {
    search_.RemoteNameRequest(reply);
  }

 private:
  SystemLocalClock clock_;
  C99DiscoveryDriver driver_;
  TEnvironment environment_;
  TFSDP2 sdp_;
  TSearchCycle search_;
};

std::unique_ptr<EnvironmentPart> MakeEnvironmentPart(TForm1& form);

}  // namespace vornik
