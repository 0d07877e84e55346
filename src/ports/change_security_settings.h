#pragma once

#include <functional>

#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/panel.h"

namespace vornik {

class DeviceNames;
struct TvCOMInfo;

// The dialog "Eigenschaften" of an installed remote service: its security, the Nokia option and
// the role switch. "Ändern" writes the choice into the loaded record and closes the dialog.
//
// Made once with the main window and reused. User-interface thread only; `names` outlives the
// dialog, `role_switch_capable` tells whether the local adapter can switch roles.
class TFChangeSecuritySettings final : public Form {
 public:
  TFChangeSecuritySettings(const DeviceNames& names, std::function<bool()> role_switch_capable);

  Label Label1{"Label1"};
  Edit EName{"EName"};
  Label Label2{"Label2"};
  Edit ECOM{"ECOM"};
  Panel GBSecurity{"GBSecurity", PanelStyle::kGroupBox};
  CheckBox CBAuthentication{"CBAuthentication"};
  CheckBox CBEncryption{"CBEncryption"};
  Button BChange{"BChange"};
  Button BCancel{"BCancel"};
  CheckBox CBNokiaWorkarounds{"CBNokiaWorkarounds"};
  CheckBox CBAllowRoleSwitch{"CBAllowRoleSwitch"};

  // Shows `record` (outlives the dialog's next run); a device text that is missing or an address
  // takes the name the device list knows, so that a later store keeps it.
  void LoadFrom(TvCOMInfo& record);
  // Whether "Ändern" closed the last run, and whether it switched authentication on.
  bool Accepted() const { return accepted_; }
  bool AuthenticationOn() const { return authentication_on_; }

 private:
  void Change();

  const DeviceNames& names_;
  std::function<bool()> role_switch_capable_;
  TvCOMInfo* record_ = nullptr;
  bool accepted_ = false;
  bool authentication_on_ = false;
};

}  // namespace vornik
