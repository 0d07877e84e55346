/*
 * Stands in for the main window's parts in tests: each action appends its own name to a log vector
 * owned by the test, and each query answers from a public field that the test sets beforehand.
 * Tests then check which actions ran and in what order.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/form1.h"
#include "shell/shell_parts.h"

namespace vornik::testing {

// Parts of the main window that write each call into a log the test keeps (it outlives the
// window).
class RecordingParts final : public ShellParts {
 public:
  explicit RecordingParts(std::vector<std::string>& log) : log_(log) {}

  void CreateDialogs() override { Log("CreateDialogs"); }
  // Only the "SDPWin2" section returns sdp_window, which stays null until a test sets it; every
  // other section gives nullptr, and no lookup is logged.
  Form* LayoutWindow(std::string_view section) override {
    return section == "SDPWin2" ? sdp_window : nullptr;
  }
  void InitSearchState() override { Log("InitSearchState"); }
  void ResetSearchState() override { Log("ResetSearchState"); }
  void FreeSearchState() override { Log("FreeSearchState"); }
  // Returns device_name only for an exact match with named_device; any other address gets an empty
  // name.
  std::string DeviceName(const BD_ADDR& address) const override {
    return address == named_device ? device_name : std::string();
  }
  void LoadSorting(SettingsStore&) override { Log("LoadSorting"); }
  void SaveSorting(SettingsStore&) override { Log("SaveSorting"); }
  void LoadPortRecords() override { Log("LoadPortRecords"); }
  // The port text follows a single space, so tests must match the whole entry, ports included.
  void SetSystemPorts(std::string_view ports) override { Log("SetSystemPorts " + std::string(ports)); }
  void RefreshDeviceNames() override { Log("RefreshDeviceNames"); }
  void StartUpdates() override { Log("StartUpdates"); }
  void StopUpdates() override { Log("StopUpdates"); }
  void LoadSettings(SettingsStore&) override { Log("LoadSettings"); }
  void ReadSecurity() override { Log("ReadSecurity"); }
  void EnableMasterRole() override { Log("EnableMasterRole"); }
  // Only the call is logged; the three output values are left as the caller passed them.
  void LoadDeviceType(const std::array<std::uint8_t, 3>&, std::uint32_t&, std::uint32_t&,
                      std::uint32_t&) override {
    Log("LoadDeviceType");
  }
  void RefreshPairedDevices() override { Log("RefreshPairedDevices"); }
  void HideSdpWindow() override { Log("HideSdpWindow"); }
  // The flag picks one of two distinct entries, so tests can tell busy from idle.
  void SetStackActivity(bool active) override { Log(active ? "StackBusy" : "StackIdle"); }

  Form* sdp_window = nullptr;
  BD_ADDR named_device{};
  std::string device_name;

 private:
  void Log(std::string entry) { log_.push_back(std::move(entry)); }
  // Held by reference, so the vector must outlive this object.
  std::vector<std::string>& log_;
};

}  // namespace vornik::testing
