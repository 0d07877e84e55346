#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "link/bd_addr.h"
#include "link/c99_handlers.h"
#include "shell/settings_store.h"

namespace vornik {

class Form;
class TForm1;

// The tables, pages and dialogs that the other subsystems add to the main window: the device
// list and search cycle, the service tables and port list, the active connections, the settings
// and paired-devices pages, and the dialogs. The main window creates them in its constructor (in
// the order own services, remote services, port list, environment, active connections, paired
// devices), owns them, calls the operations below at the steps of its life, and deletes them in
// its destructor. Every operation does nothing here; the subsystems override what they provide.
//
// The C99Handlers part receives the driver's messages that the main window does not handle
// itself (search cycle, service queries, connection test, PIN and authorization requests).
//
// User-interface thread only.
class ShellParts : public C99Handlers {
 public:
  ~ShellParts() override = default;

  // Entry, after the main window: the program's dialogs, in their order of creation.
  virtual void CreateDialogs() {}
  // The window kept under the layout `section` ("SDPWin2", "TestCon" …); none while that dialog
  // does not exist.
  virtual Form* LayoutWindow([[maybe_unused]] std::string_view section) { return nullptr; }

  // Search state: program start, the channel opened again by the driver package, the end.
  virtual void InitSearchState() {}
  virtual void ResetSearchState() {}
  virtual void FreeSearchState() {}

  // Device list: the name it knows for `address`, empty when none; its sorting in the store.
  virtual std::string DeviceName([[maybe_unused]] const BD_ADDR& address) const { return {}; }
  virtual void LoadSorting([[maybe_unused]] SettingsStore& store) {}
  virtual void SaveSorting([[maybe_unused]] SettingsStore& store) {}

  // Service tables and port list.
  virtual void LoadPortRecords() {}
  // The system's port names, ","-separated.
  virtual void SetSystemPorts([[maybe_unused]] std::string_view ports) {}
  virtual void RefreshDeviceNames() {}

  // Active connections.
  virtual void StartUpdates() {}
  virtual void StopUpdates() {}

  // Settings page: the stored settings, after which its apply and cancel buttons are disabled;
  // the driver's security mode and PIN; the controller's role-switch feature; the stored Class
  // of Device (not all zero) into the device type.
  virtual void LoadSettings([[maybe_unused]] SettingsStore& store) {}
  virtual void ReadSecurity() {}
  virtual void EnableMasterRole() {}
  virtual void LoadDeviceType([[maybe_unused]] const std::array<std::uint8_t, 3>& class_of_device,
                              [[maybe_unused]] std::uint32_t& major,
                              [[maybe_unused]] std::uint32_t& minor,
                              [[maybe_unused]] std::uint32_t& services) {}

  // Paired devices page.
  virtual void RefreshPairedDevices() {}

  // The SDP window: hidden with the main window by its OK button.
  virtual void HideSdpWindow() {}
};

}  // namespace vornik
