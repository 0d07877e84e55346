/*
 * Shows the fixed German boxes of the port record operations. Texts with non-ASCII letters go
 * through Ansi before MessageBox.
 */
#include "osspecific/port_record_boxes.h"

#include <string>

#include "platform/codepage.h"

namespace vornik {

void ShowRegistryError(UiServices& ui) {
  ui.MessageBox({"Fehler bei Zugriff auf Registry", "Registry Fehler", MsgButtons::kOk,
                 MsgIcon::kInformation, 1});
}

bool AskOverwritePort(UiServices& ui) {
  const MsgResult answer = ui.MessageBox(
      {Ansi("Die von Ihnen ausgewählte Schnittstelle ist bereits\nbelegt. Wollen Sie den "
            "vorhandenen Eintrag überschreiben?"),
       "Port belegt", MsgButtons::kYesNo, MsgIcon::kQuestion, 2});
  // Any result other than kYes counts as refusing the overwrite.
  return answer == MsgResult::kYes;
}

void ShowInvalidPortName(UiServices& ui, std::string_view port_name) {
  std::string text = Ansi("Die Schnittstelle \"");
  text += port_name;
  // The rejected name appears in quotes. The allowed range in the text is only described here and
  // is not checked by this function.
  text += Ansi("\" kann nicht eingerichtet werden.\nErlaubt sind COM1 bis COM128 und LPT1 bis "
               "LPT128; COM99 gehört dem Treiber.");
  ui.MessageBox({text, Ansi("Ungültige Schnittstelle"), MsgButtons::kOk, MsgIcon::kInformation, 1});
}

}  // namespace vornik
