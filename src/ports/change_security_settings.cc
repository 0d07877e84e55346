/*
 * The properties dialog of an installed remote service. LoadFrom must run before each modal run:
 * it remembers the record, sets the boxes from its Security, DontSendRPN, MinConnectionDuration
 * and AllowRoleSwitch fields, and may fill in the record's device text. Any click on a box enables
 * BChange. BChange's Change writes the boxes back into that same record, marks the run accepted
 * and ends it with OK. Cancel leaves the security fields as they were loaded.
 */
#include "ports/change_security_settings.h"

#include <string>

#include "platform/codepage.h"
#include "ui/ui_services.h"
#include "ports/port_seams.h"
#include "portrecord/tvcom_info.h"
#include "sdp/address.h"

namespace vornik {
namespace {

// Written together with DontSendRPN 1 when the compatibility box is checked. It is the same value
// the remote install flow writes.
constexpr std::uint32_t kNokiaMinConnectionDuration = 3000;

// A device text that only repeats an address: "00-0A-3A-12-34-56".
bool LooksLikeAddress(const std::string& text) {
  // Only the dash positions are tested, not the digits. Any text of 15 or more characters with '-'
  // at 2, 5, 8, 11 and 14 counts, and the size check keeps text[14] in range.
  if (text.size() < 15) return false;
  for (const std::size_t dash : {2, 5, 8, 11, 14}) {
    if (text[dash] != '-') return false;
  }
  return true;
}

}  // namespace

TFChangeSecuritySettings::TFChangeSecuritySettings(const DeviceNames& names,
                                                   std::function<bool()> role_switch_capable)
    : Form("FChangeSecuritySettings"),
      names_(names),
      role_switch_capable_(std::move(role_switch_capable)) {
  SetBorderStyle(BorderStyle::kDialog);
  // The size the main window's layout gives the dialog unless it stored another.
  SetBounds({0, 0, 343, 186});
  SetCaption("Eigenschaften");
  Label1.SetBounds({8, 8, 313, 20});
  Label1.SetAutoSize(false);
  Label1.SetWordWrap(true);
  Label1.SetCaption(Ansi("Einstellungen für den fremden Dienst:"));
  EName.SetBounds({8, 32, 313, 21});
  // The edit is read out with the label's caption set just above.
  EName.SetSpokenName(Label1.Caption());
  Label2.SetBounds({8, 62, 0, 13});
  Label2.SetCaption("an");
  ECOM.SetBounds({24, 60, 49, 21});
  ECOM.SetSpokenName("Schnittstelle");
  for (Edit* edit : {&EName, &ECOM}) {
    edit->SetReadOnly(true);
    edit->SetColor(ControlColor::kMenu);
  }
  // The security group below the port rather than beside it, and wider than the form's design,
  // so that the desktop's font does not cut the texts.
  GBSecurity.SetBounds({8, 86, 180, 57});
  GBSecurity.SetCaption("Sicherheitseinstellungen");
  CBAuthentication.SetBounds({8, 16, 160, 17});
  CBAuthentication.SetCaption("Authentifizierung");
  CBEncryption.SetBounds({8, 32, 160, 17});
  CBEncryption.SetCaption(Ansi("Verschlüsselung"));
  GBSecurity.Add(CBAuthentication);
  GBSecurity.Add(CBEncryption);
  BChange.SetBounds({232, 64, 89, 25});
  BChange.SetCaption(Ansi("Ändern"));
  BChange.SetDefault(true);
  BCancel.SetBounds({232, 96, 89, 25});
  BCancel.SetCaption("Abbrechen");
  BCancel.SetCancel(true);
  BCancel.SetModalResult(static_cast<int>(MsgResult::kCancel));
  CBNokiaWorkarounds.SetBounds({8, 146, 250, 17});
  CBNokiaWorkarounds.SetCaption(Ansi("Nokia Kompatibilitätsmodus"));
  CBAllowRoleSwitch.SetBounds({8, 164, 250, 17});
  CBAllowRoleSwitch.SetCaption("Role Switch erlauben");
  for (Control* control : std::initializer_list<Control*>{&Label1, &EName, &Label2, &ECOM,
                                                          &GBSecurity, &BChange, &BCancel,
                                                          &CBNokiaWorkarounds,
                                                          &CBAllowRoleSwitch}) {
    Add(*control);
  }

  CBAuthentication.on_click = [this] {
    CBEncryption.SetEnabled(CBAuthentication.Checked());
    CBEncryption.SetChecked(CBAuthentication.Checked());
    BChange.SetEnabled(true);
  };
  for (CheckBox* box : {&CBEncryption, &CBNokiaWorkarounds, &CBAllowRoleSwitch}) {
    // Each of these boxes enables BChange, even when a click returns it to its loaded state.
    box->on_click = [this] { BChange.SetEnabled(true); };
  }
  // BChange has no modal result of its own, so the run ends with OK only through Change.
  BChange.on_click = [this] { Change(); };
}

void TFChangeSecuritySettings::LoadFrom(TvCOMInfo& record) {
  record_ = &record;
  // A new load forgets the last run's acceptance, so Accepted reports only the current run.
  accepted_ = false;
  const bool authentication = (record.Security & 1) != 0;
  CBAuthentication.SetChecked(authentication);
  // Encryption counts only with authentication. Security 2 alone loads as both boxes clear;
  // Security 3 loads as both checked.
  CBEncryption.SetChecked(authentication && (record.Security & 2) != 0);
  CBEncryption.SetEnabled(authentication);
  // Either field being set checks the box. Change then writes both fields together: DontSendRPN 1
  // with MinConnectionDuration 0, left checked, is stored back as 1 and 3000.
  CBNokiaWorkarounds.SetChecked(record.DontSendRPN != 0 || record.MinConnectionDuration != 0);
  // Hidden for ports whose name starts with "LPT". Change still writes its checked state back.
  CBNokiaWorkarounds.SetVisible(!record.PORTNAME.starts_with("LPT"));
  // The device list's name replaces the text in the record itself, before any Change. An empty
  // name from the list leaves the text as it was.
  if (record.DeviceDesc.empty() || LooksLikeAddress(record.DeviceDesc)) {
    if (std::string name = names_.DeviceNameOf(record.BD_ADDR); !name.empty()) {
      record.DeviceDesc = std::move(name);
    }
  }
  const std::string address = AddressText(record.BD_ADDR);
  // An empty text shows the address followed by " (Name nicht vorhanden)". A name "Drucker" shows
  // "Drucker (address)".
  EName.SetText(record.DeviceDesc.empty() ? address + " (Name nicht vorhanden)"
                                          : record.DeviceDesc + " (" + address + ")");
  ECOM.SetText(record.PORTNAME);
  CBAllowRoleSwitch.SetChecked(record.AllowRoleSwitch != 0);
  CBAllowRoleSwitch.SetVisible(role_switch_capable_());
  // Loading is no change of the user's.
  BChange.SetEnabled(false);
}

void TFChangeSecuritySettings::Change() {
  // Nothing is written when no record was loaded.
  if (record_ == nullptr) return;
  // Only Change sets this flag. After a cancelled run, AuthenticationOn still reports the last
  // accepted run.
  authentication_on_ = CBAuthentication.Checked();
  // 3 is authentication plus encryption, 1 authentication alone, 0 neither. A checked encryption
  // box without authentication is dropped.
  record_->Security = authentication_on_ ? (CBEncryption.Checked() ? 3u : 1u) : 0u;
  const bool nokia = CBNokiaWorkarounds.Checked();
  record_->DontSendRPN = nokia ? 1 : 0;
  record_->MinConnectionDuration = nokia ? kNokiaMinConnectionDuration : 0;
  record_->AllowRoleSwitch = CBAllowRoleSwitch.Checked() ? 1 : 0;
  accepted_ = true;
  // Setting the modal result closes the dialog with OK.
  SetModalResult(static_cast<int>(MsgResult::kOk));
}

}  // namespace vornik
