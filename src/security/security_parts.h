#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "security/paired_devices_page.h"
#include "security/request_dialogs.h"
#include "security/settings_page.h"
#include "shell/shell_parts.h"

namespace vornik {

class TForm1;

// The security and pairing subsystem's part of the main window: the settings page, the paired
// devices page and the dialogs of the driver's PIN and authorization requests. Device names come
// from the main window's parts (DeviceName).
//
// User-interface thread only; the main window outlives the part.
class SecurityParts final : public ShellParts {
 public:
  // `unknown_services` (none: no device tree) outlives the part.
  SecurityParts(TForm1& form, UnknownServicesFilter* unknown_services);

  SettingsPage& Settings() { return settings_; }
  PairedDevicesPage& PairedDevices() { return paired_devices_; }
  RequestDialogs& Requests() { return requests_; }
  void LoadSettings(SettingsStore& store) override { settings_.LoadSettings(store); }
  void ReadSecurity() override { settings_.ReadSecurity(); }
  void EnableMasterRole() override { settings_.EnableMasterRole(); }
  void LoadDeviceType(const std::array<std::uint8_t, 3>& class_of_device, std::uint32_t& major,
                      std::uint32_t& minor, std::uint32_t& services) override {
    settings_.LoadDeviceType(class_of_device, major, minor, services);
  }
  void RefreshPairedDevices() override { paired_devices_.Refresh(); }
  void RaisePinRequest(const BD_ADDR& address) override { requests_.RaisePinRequest(address); }
  void RaiseAuthorizationRequest(const BD_ADDR& address, std::uint16_t value) override {
    requests_.RaiseAuthorizationRequest(address, value);
  }

 private:
  SettingsPage settings_;
  PairedDevicesPage paired_devices_;
  RequestDialogs requests_;
};

std::unique_ptr<ShellParts> MakeSecurityParts(TForm1& form,
                                              UnknownServicesFilter* unknown_services);

}  // namespace vornik
