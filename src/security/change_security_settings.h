#pragma once

#include <string_view>

#include "ports/tvcom_info.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/panel.h"

namespace vornik {

// The modal dialog "Eigenschaften" that changes the security settings of an installed remote
// service's port: authentication and encryption, the compatibility mode for Nokia phones and the
// role switch. LoadFrom fills it from a port record; "Ändern" writes the choice back into that
// record (Record()) and accepts, "Abbrechen" leaves it unchanged.
//
// User-interface thread only.
class TFChangeSecuritySettings final : public Form {
 public:
  TFChangeSecuritySettings();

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

  // `known_name`: the device list's name for the record's address, empty when none; it replaces
  // a missing device name or one that is only an address text. `role_switch_capable`: the local
  // adapter can switch roles, so the role switch can be chosen.
  void LoadFrom(const TvCOMInfo& record, std::string_view known_name, bool role_switch_capable);

  // The record with the choice written in, once accepted.
  const TvCOMInfo& Record() const { return record_; }
  bool Accepted() const { return accepted_; }
  // The accepted choice has authentication on (the connection is worth testing).
  bool AuthenticationOn() const { return authentication_on_; }

 private:
  void OnChange();
  void Modified() { BChange.SetEnabled(true); }

  TvCOMInfo record_;
  bool accepted_ = false;
  bool authentication_on_ = false;
  // Set while LoadFrom fills the controls: their handlers then change nothing.
  bool loading_ = false;
};

}  // namespace vornik
