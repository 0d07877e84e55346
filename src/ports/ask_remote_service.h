#pragma once

#include <functional>
#include <string>

#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/combo_box.h"
#include "ui/form.h"
#include "ui/panel.h"

namespace vornik {

// The dialog "Fremden Dienst installieren": the port for a remote service and its security
// options. The two security boxes keep their state from one install to the next; the Nokia and
// role-switch boxes are set anew on every show.
//
// Made once with the main window and reused. User-interface thread only.
class TFAskRemoteService final : public Form {
 public:
  // `role_switch_capable` tells whether the local adapter can switch roles.
  explicit TFAskRemoteService(std::function<bool()> role_switch_capable);

  ComboBox CBCOM{"CBCOM"};
  Panel GBSecurity{"GBSecurity", PanelStyle::kGroupBox};
  CheckBox CBAuthentication{"CBAuthentication"};
  CheckBox CBEncryption{"CBEncryption"};
  Button BOK{"BOK"};
  Button BCancel{"BCancel"};
  CheckBox CBNokiaWorkarounds{"CBNokiaWorkarounds"};
  CheckBox CBAllowRoleSwitch{"CBAllowRoleSwitch"};

  // The dialog offers LPT ports for a printer service; set before each show.
  bool PrinterMode = false;

  // The chosen item up to its first blank: "COM5 (fremd: Serial Port)" gives "COM5".
  std::string ChosenPort() const;

 private:
  std::function<bool()> role_switch_capable_;
};

}  // namespace vornik
