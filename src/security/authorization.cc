/*
 * Builds the authorization dialog and sends its single reply. Both buttons feed Answer, which
 * sends the reply once, then switches the close action to free the form and closes it.
 */
#include "security/authorization.h"

#include <initializer_list>
#include <string>

#include "platform/codepage.h"
#include "sdp/address.h"

namespace vornik {

TFAuthorization::TFAuthorization(const RequestDialogServices& services, const BD_ADDR& address,
                                 std::uint16_t id, std::string_view name)
    : Form("FAuthorization"), services_(services), address_(address), id_(id) {
  SetCaption("Bluetooth: Verbindung annehmen");
  SetBorderStyle(BorderStyle::kDialog);
  SetStaysOnTop(true);
  SetBlockedByModalRuns(false);
  SetPosition(FormPosition::kScreenCenter);
  // Wider than designed (295): the desktop's fonts need the room for an address and its note.
  SetBounds({0, 0, 380, 158});

  Label1.SetBounds({8, 16, 0, 13});
  Label1.SetCaption(Ansi("Das Gerät"));
  EName.SetBounds({80, 12, 292, 21});
  EName.SetReadOnly(true);
  EName.SetSpokenName(Ansi("Das Gerät"));
  // Without a name, the field shows the address with the note, since this dialog has no separate
  // note label.
  EName.SetText(!name.empty() ? std::string(name)
                              : AddressText(address) + " (Name nicht vorhanden)");
  Label2.SetBounds({8, 40, 0, 13});
  Label2.SetCaption(Ansi("möchte mit Ihnen eine Verbindung aufbauen."));
  CBAllways.SetBounds({24, 64, 200, 17});
  CBAllways.SetCaption("Verbindung immer annehmen");
  // Hidden, the box keeps its initial state, which Yes sends as the "always" flag.
  CBAllways.Hide();
  Label3.SetBounds({8, 88, 0, 13});
  Label3.SetCaption("Verbindung annehmen?");
  BYes.SetBounds({104, 120, 75, 25});
  BYes.SetCaption("Ja");
  BYes.SetDefault(true);
  BNo.SetBounds({200, 120, 75, 25});
  BNo.SetCaption("Nein");
  BNo.SetCancel(true);
  for (Control* control : std::initializer_list<Control*>{&Label1, &EName, &Label2, &CBAllways, &Label3, &BYes, &BNo}) Add(*control);

  BYes.on_click = [this] { Answer(true, CBAllways.Checked()); };
  // always_ is only written inside Answer, so No always sends it as false.
  BNo.on_click = [this] { Answer(false, always_); };
  on_show = [this] {
    SetActiveControl(&BYes);
    services_.ui.Beep();
  };
}

void TFAuthorization::Answer(bool accept, bool always) {
  if (answered_) return;
  answered_ = true;
  always_ = always;
  services_.sender.SendAuthorizationReply(address_, accept, always_, id_);
  // The close action is only set after the reply, so closing by the title bar beforehand leaves
  // the form to its default action and sends nothing.
  on_close = [](CloseAction& action) { action = CloseAction::kFree; };
  Close();
}

}  // namespace vornik
