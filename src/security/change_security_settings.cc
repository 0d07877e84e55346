/*
 * Fills the security dialog from a copy of a port record, tracks changes, and writes the choice
 * into that copy when "Ändern" is clicked; the caller's record is never touched. LoadFrom must run
 * before each show. It resets the acceptance flags and holds the click handlers off while it sets
 * the boxes. BChange therefore starts disabled and is enabled only by a change the user makes.
 */
#include "security/change_security_settings.h"

#include <initializer_list>
#include <string>

#include "platform/codepage.h"
#include "sdp/address.h"
#include "security/encryption_rule.h"
#include "ui/ui_services.h"

namespace vornik {
namespace {

// Bits of the record's Security field; OnChange writes only these two and clears every other bit.
constexpr std::uint32_t kAuthentication = 0x01;
constexpr std::uint32_t kEncryption = 0x02;
// The Nokia compatibility mode: no RPN request, and links kept for at least this long.
constexpr std::uint32_t kNokiaMinConnectionDuration = 3000;

// "AB-CD-EF-12-34-56": a name that is only an address text.
bool LooksLikeAddressText(std::string_view name) {
  // Only the dash positions are checked: "AB-CD-EF-12-34-56" passes, and so does any text with
  // dashes at 2, 5, 8, 11 and 14. A text of 14 characters or fewer fails.
  for (const std::size_t dash : {std::size_t{2}, std::size_t{5}, std::size_t{8}, std::size_t{11},
                                 std::size_t{14}}) {
    if (name.size() <= dash || name[dash] != '-') return false;
  }
  return true;
}

}  // namespace

TFChangeSecuritySettings::TFChangeSecuritySettings() : Form("FChangeSecuritySettings") {
  SetCaption("Eigenschaften");
  SetBorderStyle(BorderStyle::kDialog);
  SetBounds({0, 0, 343, 216});

  Label1.SetBounds({8, 8, 313, 13});
  Label1.SetAutoSize(false);
  Label1.SetWordWrap(true);
  Label1.SetCaption(Ansi("Einstellungen für den fremden Dienst:"));
  EName.SetBounds({8, 32, 313, 21});
  EName.SetReadOnly(true);
  EName.SetAccessibleName("Dienst");
  Label2.SetBounds({8, 64, 0, 13});
  Label2.SetCaption("an");
  ECOM.SetBounds({24, 64, 49, 21});
  ECOM.SetReadOnly(true);
  ECOM.SetAccessibleName("an Schnittstelle");
  GBSecurity.SetBounds({88, 64, 129, 57});
  GBSecurity.SetCaption("Sicherheitseinstellungen");
  CBAuthentication.SetBounds({8, 16, 113, 17});
  CBAuthentication.SetCaption("Authentifizierung");
  CBEncryption.SetBounds({8, 32, 113, 17});
  CBEncryption.SetCaption(Ansi("Verschlüsselung"));
  GBSecurity.Add(CBAuthentication);
  GBSecurity.Add(CBEncryption);
  BChange.SetBounds({232, 64, 89, 25});
  BChange.SetCaption(Ansi("Ändern"));
  BChange.SetDefault(true);
  BChange.SetModalResult(static_cast<int>(MsgResult::kOk));
  BCancel.SetBounds({232, 96, 89, 25});
  BCancel.SetCaption("Abbrechen");
  BCancel.SetCancel(true);
  BCancel.SetModalResult(static_cast<int>(MsgResult::kCancel));
  CBNokiaWorkarounds.SetBounds({96, 128, 161, 17});
  CBNokiaWorkarounds.SetCaption(Ansi("Nokia Kompatibilitätsmodus"));
  CBAllowRoleSwitch.SetBounds({96, 148, 161, 17});
  CBAllowRoleSwitch.SetCaption("Role Switch erlauben");
  for (Control* control : std::initializer_list<Control*>{
           &Label1, &EName, &Label2, &ECOM, &GBSecurity, &BChange, &BCancel,
           &CBNokiaWorkarounds, &CBAllowRoleSwitch}) {
    Add(*control);
  }

  CBAuthentication.on_click = [this] {
    if (loading_) return;
    FollowAuthentication(CBAuthentication, CBEncryption);
    Modified();
  };
  // The other three boxes only enable BChange; their states are read when it is clicked.
  for (CheckBox* box : {&CBEncryption, &CBNokiaWorkarounds, &CBAllowRoleSwitch}) {
    box->on_click = [this] {
      if (!loading_) Modified();
    };
  }
  BChange.on_click = [this] { OnChange(); };
}

void TFChangeSecuritySettings::LoadFrom(const TvCOMInfo& record, std::string_view known_name,
                                        bool role_switch_capable) {
  loading_ = true;
  record_ = record;
  accepted_ = false;
  authentication_on_ = false;

  const bool authentication = (record_.Security & kAuthentication) != 0;
  CBAuthentication.SetChecked(authentication);
  // Encryption counts only together with authentication, and its box cannot be changed while
  // authentication is off.
  CBEncryption.SetChecked(authentication && (record_.Security & kEncryption) != 0);
  CBEncryption.SetEnabled(authentication);

  // Either field non-zero checks the box. The box is hidden for LPT ports, whose records still
  // take its state on change.
  CBNokiaWorkarounds.SetChecked(record_.DontSendRPN != 0 || record_.MinConnectionDuration != 0);
  CBNokiaWorkarounds.SetVisible(!record_.PORTNAME.starts_with("LPT"));

  // A later store keeps the better name.
  if ((record_.DeviceDesc.empty() || LooksLikeAddressText(record_.DeviceDesc)) &&
      !known_name.empty()) {
    record_.DeviceDesc = std::string(known_name);
  }
  const std::string address = AddressText(record_.BD_ADDR);
  EName.SetText(!record_.DeviceDesc.empty() ? record_.DeviceDesc + " (" + address + ")"
                                            : address + " (Name nicht vorhanden)");
  ECOM.SetText(record_.PORTNAME);
  BChange.SetEnabled(false);

  CBAllowRoleSwitch.SetChecked(record_.AllowRoleSwitch != 0);
  // When hidden, the box keeps the record's value, which OnChange writes back unchanged.
  CBAllowRoleSwitch.SetVisible(role_switch_capable);
  loading_ = false;
}

void TFChangeSecuritySettings::OnChange() {
  authentication_on_ = CBAuthentication.Checked();
  record_.Security = authentication_on_ ? kAuthentication : 0;
  // Authentication and encryption both checked give 0x03; authentication off gives 0 whatever the
  // encryption box shows.
  if (authentication_on_ && CBEncryption.Checked()) record_.Security |= kEncryption;
  const bool nokia = CBNokiaWorkarounds.Checked();
  record_.DontSendRPN = nokia ? 1 : 0;
  // A checked box always writes 1 and 3000, so an earlier pair such as 0 and 500 becomes 1 and
  // 3000.
  record_.MinConnectionDuration = nokia ? kNokiaMinConnectionDuration : 0;
  record_.AllowRoleSwitch = CBAllowRoleSwitch.Checked() ? 1 : 0;
  accepted_ = true;
}

}  // namespace vornik
