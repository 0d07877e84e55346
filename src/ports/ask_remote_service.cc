/*
 * Builds the remote-service install dialog in code: it lays out and captions the controls, then
 * wires two handlers. on_show resets the compatibility and role-switch boxes on every show, hiding
 * the first in printer mode and the second when the adapter cannot switch roles. The
 * authentication box drives the encryption box. After a run that ended with OK, ChosenPort reads
 * the port name back from the combo box's text.
 */
#include "ports/ask_remote_service.h"

#include <initializer_list>

#include "platform/codepage.h"
#include "ui/ui_services.h"

namespace vornik {

TFAskRemoteService::TFAskRemoteService(std::function<bool()> role_switch_capable)
    : Form("FAskRemoteService"), role_switch_capable_(std::move(role_switch_capable)) {
  SetBorderStyle(BorderStyle::kDialog);
  SetPosition(FormPosition::kScreenCenter);
  SetBounds({0, 0, 286, 189});
  SetCaption("Fremden Dienst installieren");
  CBCOM.SetBounds({8, 8, 265, 21});
  CBCOM.SetAccessibleName("Schnittstelle");
  // Wider than the form's design, so that the desktop's font does not cut the texts.
  GBSecurity.SetBounds({7, 40, 165, 57});
  GBSecurity.SetCaption("Sicherheitseinstellungen");
  CBAuthentication.SetBounds({8, 16, 150, 17});
  CBAuthentication.SetCaption("Authentifizierung");
  CBEncryption.SetBounds({8, 32, 150, 17});
  CBEncryption.SetCaption(Ansi("Verschlüsselung"));
  GBSecurity.Add(CBAuthentication);
  GBSecurity.Add(CBEncryption);
  BOK.SetBounds({179, 48, 89, 25});
  BOK.SetCaption("OK");
  BOK.SetDefault(true);
  // OK and Cancel end the modal run through their modal results, which the caller compares with
  // MsgResult::kOk.
  BOK.SetModalResult(static_cast<int>(MsgResult::kOk));
  BCancel.SetBounds({179, 88, 89, 25});
  BCancel.SetCaption("Abbrechen");
  BCancel.SetCancel(true);
  BCancel.SetModalResult(static_cast<int>(MsgResult::kCancel));
  CBNokiaWorkarounds.SetBounds({15, 104, 255, 17});
  CBNokiaWorkarounds.SetCaption(Ansi("Nokia Kompatibilitätsmodus"));
  CBAllowRoleSwitch.SetBounds({15, 124, 255, 17});
  CBAllowRoleSwitch.SetCaption("Role Switch erlauben");
  for (Control* control : std::initializer_list<Control*>{
           &CBCOM, &GBSecurity, &BOK, &BCancel, &CBNokiaWorkarounds, &CBAllowRoleSwitch}) {
    Add(*control);
  }

  on_show = [this] {
    // Encryption can only be chosen while authentication is on.
    CBEncryption.SetEnabled(CBAuthentication.Checked());
    CBNokiaWorkarounds.SetChecked(false);
    CBNokiaWorkarounds.SetVisible(!PrinterMode);
    CBAllowRoleSwitch.SetChecked(true);
    // The capability is asked on every show, not once at construction.
    CBAllowRoleSwitch.SetVisible(role_switch_capable_());
    // With every port taken by the system there is nothing to confirm.
    BOK.SetEnabled(CBCOM.ItemIndex() >= 0);
  };
  CBAuthentication.on_click = [this] {
    // Checking authentication checks encryption too. Unchecking it clears encryption and locks it.
    CBEncryption.SetChecked(CBAuthentication.Checked());
    CBEncryption.SetEnabled(CBAuthentication.Checked());
  };
}

std::string TFAskRemoteService::ChosenPort() const {
  const std::string& item = CBCOM.Text();
  // Without a blank, find gives npos and the whole text is returned: "COM7" gives "COM7".
  return item.substr(0, item.find(' '));
}

}  // namespace vornik
