#pragma once

#include <array>
#include <cstdint>

#include "discovery/unknown_services_filter.h"
#include "shell/settings_store.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/spin_edit.h"

namespace vornik {

class TForm1;

// The page "Einstellungen" of the main window: the search settings (stored in the program's
// settings), the adapter's security mode and PIN (read from and written to the driver), the
// master-role wishes (stored by the OS layer) and the device type (sent and stored at once).
// Changes wait for "Übernehmen" (BApply) or "Abbrechen" (BCancel); both buttons are enabled
// exactly while changes are pending, and BApply only while the two PIN fields agree.
//
// After apply and cancel every part of the main window takes the stored settings again through
// ShellParts::LoadSettings, so that the search cycle follows the stored values.
//
// User-interface thread only; the main window outlives the page.
class SettingsPage {
 public:
  // Places the controls on the main window's TSSettings and its row of buttons. `unknown_services`
  // (none: no device tree) outlives the page.
  SettingsPage(TForm1& form, UnknownServicesFilter* unknown_services);

  SettingsPage(const SettingsPage&) = delete;
  SettingsPage& operator=(const SettingsPage&) = delete;

  Panel GBInquiry{"GBInquiry", PanelStyle::kGroupBox};
  Label Label2{"Label2"};
  SpinEdit SEDuration{"SEDuration"};
  Label Label3{"Label3"};
  SpinEdit SEPause{"SEPause"};
  CheckBox CBAutoSearchDevices{"CBAutoSearchDevices"};
  CheckBox CBAutoSDP{"CBAutoSDP"};
  Label Label6{"Label6"};
  SpinEdit SENonFoundCount{"SENonFoundCount"};
  Label Label7{"Label7"};
  CheckBox CBHideUnknownServices{"CBHideUnknownServices"};

  Panel GBSecurity{"GBSecurity", PanelStyle::kGroupBox};
  CheckBox CBAuthorization{"CBAuthorization"};
  CheckBox CBAuthentication{"CBAuthentication"};
  CheckBox CBEncryption{"CBEncryption"};
  Label Label10{"Label10"};
  Edit EPIN{"EPIN"};
  Label LPIN2{"LPIN2"};
  Edit EPIN2{"EPIN2"};
  Label LPINMatching{"LPINMatching"};
  CheckBox CBScanable{"CBScanable"};
  CheckBox CBPageable{"CBPageable"};
  CheckBox CBTryBeingMaster{"CBTryBeingMaster"};
  CheckBox CBForceBeingMaster{"CBForceBeingMaster"};
  Label LDeviceType{"LDeviceType"};
  ComboBox CB_DeviceType{"CB_DeviceType", ComboBox::Style::kDropDown};

  Panel GroupBoxObex{"GroupBoxObex", PanelStyle::kGroupBox};
  Label LObexFolder{"LObexFolder"};
  Edit EObexDir{"EObexDir"};
  Button BObexDir{"BObexDir"};

  Button BApply{"BApply"};
  Button BCancel{"BCancel"};

  // The stored settings and master-role wishes into the page, applied; the buttons disabled.
  void LoadSettings(SettingsStore& store);
  // The page into the store, applied; the master-role wishes to the OS layer.
  void SaveSettings(SettingsStore& store);
  // The driver's security mode and PIN into the page; false when a request failed (its box has
  // been shown and the rest skipped).
  bool ReadSecurity();
  // The page's security mode and PIN to the driver; false when a request failed or the PIN does
  // not fit the driver (a box says which). A failed mode request sends no PIN.
  bool WriteSecurity();
  // The controller can switch roles: the master-role wishes become changeable.
  void EnableMasterRole();
  // The stored Class of Device (not all zero) into the main window's device type and the combo.
  void LoadDeviceType(const std::array<std::uint8_t, 3>& class_of_device, std::uint32_t& major,
                      std::uint32_t& minor, std::uint32_t& services);
  // The combo's choice to the driver and the OS layer.
  void SendDeviceType();

  void Apply();
  void Cancel();

  // True while changes wait for BApply or BCancel.
  bool Dirty() const { return dirty_; }

 private:
  void BuildControls();
  void SetTexts();
  void ConnectEvents();
  // A change by the user: the page has pending changes.
  void Changed();
  void SetClean();
  void UpdateButtons();
  void CheckPins();
  // Force checked: try checked and fixed. `by_user` also frees try again when force is cleared.
  void ApplyMasterRule(bool by_user);
  void ApplySearchTiming();
  // Every part of the main window takes the stored settings.
  void ReloadAllParts();

  TForm1& form_;
  UnknownServicesFilter* unknown_services_;
  bool dirty_ = false;
  bool pins_match_ = true;
  // Set while the program fills the page: its handlers then only show, they change nothing.
  bool loading_ = false;
};

}  // namespace vornik
