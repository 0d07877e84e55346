#include "shell/placeholder_parts.h"

#include "platform/codepage.h"
#include "shell/form1.h"

namespace vornik {

PlaceholderParts::PlaceholderParts(TForm1& form) {
  environment_page_.SetCaption("Bluetooth Umgebung");
  environment_page_.on_show = [&form] {
    form.SetHelpText(Ansi("Hier suchen Sie nach Bluetoothgeräten in Funkreichweite, fragen deren "
                          "Dienste ab und können einen fremdem Dienst installieren."));
  };
  form.PageControl1.InsertPage(environment_page_, 0);

  paired_devices_page_.SetCaption(Ansi("Gekoppelte Geräte"));
  paired_devices_page_.on_show = [&form] {
    form.SetHelpText(Ansi("Hier können Sie Koppelungen löschen"));
  };
  form.PageControl1.InsertPage(paired_devices_page_, 4);
}

}  // namespace vornik
