#include "security/ask4_pin.h"

#include <initializer_list>

#include "platform/codepage.h"
#include "sdp/address.h"
#include "security/driver_pin.h"

namespace vornik {

TFAsk4PIN::TFAsk4PIN(const RequestDialogServices& services, const BD_ADDR& address,
                     std::string_view name)
    : Form("FAsk4PIN"), services_(services), address_(address) {
  SetCaption("Bluetooth: PIN eingeben");
  SetBorderStyle(BorderStyle::kDialog);
  SetStaysOnTop(true);
  SetBlockedByModalRuns(false);
  SetPosition(FormPosition::kScreenCenter);
  // Wider than designed (265): the desktop's fonts need the room for the address beside the note.
  SetBounds({0, 0, 320, 132});

  EName.SetBounds({16, 8, 134, 21});
  EName.SetReadOnly(true);
  LNIL.SetBounds({160, 12, 0, 13});
  LNIL.SetCaption("(Name nicht vorhanden)");
  Label2.SetBounds({16, 32, 0, 13});
  Label2.SetCaption(Ansi("möchte mit Ihnen eine PIN austauschen."));
  Label1.SetBounds({16, 56, 0, 13});
  Label1.SetCaption("PIN");
  EPIN.SetBounds({40, 56, 264, 21});
  EPIN.SetMaxLength(kDriverPinBytes);
  EPIN.SetPasswordChar('*');
  EPIN.SetSpokenName("PIN");
  BOK.SetBounds({56, 96, 89, 25});
  BOK.SetCaption("OK");
  BOK.SetDefault(true);
  BCancel.SetBounds({176, 96, 89, 25});
  BCancel.SetCaption("Abbrechen");
  BCancel.SetCancel(true);
  for (Control* control : std::initializer_list<Control*>{&EName, &LNIL, &Label2, &Label1, &EPIN, &BOK, &BCancel}) Add(*control);

  // The name fills the line; an address leaves room for the note that the name is missing.
  Rect field = EName.Bounds();
  if (!name.empty()) {
    LNIL.Hide();
    field.width = Bounds().width - 2 * field.left;
    EName.SetText(std::string(name));
    EName.SetSpokenName(Ansi("Name des Geräts"));
  } else {
    LNIL.Show();
    field.width = LNIL.Bounds().left - field.left - 10;
    EName.SetText(AddressText(address));
    EName.SetSpokenName(Ansi("Adresse des Geräts"));
  }
  EName.SetBounds(field);

  // The driver compares the reply's PIN as typed, in the program's code page.
  BOK.on_click = [this] { Answer(true, EPIN.Text()); };
  BCancel.on_click = [this] { Answer(false, {}); };
  on_show = [this] {
    SetActiveControl(&EPIN);
    services_.ui.Beep();
  };
}

void TFAsk4PIN::Answer(bool accept, std::string_view pin) {
  if (answered_) return;
  answered_ = true;
  services_.sender.SendPinReply(accept, address_, pin);
  on_close = [](CloseAction& action) { action = CloseAction::kFree; };
  Close();
}

}  // namespace vornik
