#pragma once

#include <memory>
#include <vector>

#include "shell/shell_parts.h"

namespace vornik {

// The main window's parts made of one part per subsystem: every operation and every driver
// message goes to each part in the order they were added (the order in which the main window
// creates its tables and pages); a part that does not provide an operation ignores it. Queries
// take the first part's answer that is not empty.
//
// User-interface thread only.
class CompositeParts final : public ShellParts {
 public:
  void Add(std::unique_ptr<ShellParts> part);

  void CreateDialogs() override;
  Form* LayoutWindow(std::string_view section) override;
  void InitSearchState() override;
  void ResetSearchState() override;
  void FreeSearchState() override;
  std::string DeviceName(const BD_ADDR& address) const override;
  void LoadSorting(SettingsStore& store) override;
  void SaveSorting(SettingsStore& store) override;
  void LoadPortRecords() override;
  void SetSystemPorts(std::string_view ports) override;
  void RefreshDeviceNames() override;
  void StartUpdates() override;
  void StopUpdates() override;
  void LoadSettings(SettingsStore& store) override;
  void ReadSecurity() override;
  void EnableMasterRole() override;
  void LoadDeviceType(const std::array<std::uint8_t, 3>& class_of_device, std::uint32_t& major,
                      std::uint32_t& minor, std::uint32_t& services) override;
  void RefreshPairedDevices() override;
  void HideSdpWindow() override;

  bool IsTestWindowVisible() const override;
  void HandleTestMessage(std::span<const std::uint8_t> message) override;
  void DispatchResponse(std::span<const std::uint8_t> message) override;
  void SetStackActivity(bool active) override;
  void InquiryComplete(std::uint8_t status) override;
  void InquiryResult(std::span<const std::uint8_t> event) override;
  void RemoteNameRequest(const std::optional<RemoteNameReply>& reply) override;
  void RaisePinRequest(const BD_ADDR& address) override;
  void RaiseAuthorizationRequest(const BD_ADDR& address, std::uint16_t value) override;

 private:
  template <typename Operation>
  void ForEach(Operation operation) {
    for (const std::unique_ptr<ShellParts>& part : parts_) operation(*part);
  }

  std::vector<std::unique_ptr<ShellParts>> parts_;
};

}  // namespace vornik
