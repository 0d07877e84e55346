#include "security/driver_pin.h"

#include "platform/codepage.h"

namespace vornik {

std::optional<std::string> DriverPin(const TextConverter& converter, std::string_view pin) {
  pin = pin.substr(0, pin.find('\0'));
  // Windows 95 converts nothing: its masked copy is what that system always sent, and never
  // outgrows the field.
  if (!converter.IsWin95() && Cp1252ToUtf8(pin).size() > kDriverPinBytes) return std::nullopt;
  // Within the limit the converter shows no box.
  return converter.Str_to_UTF8(pin, kDriverPinBytes + 1);
}

void ShowPinTooLong(UiServices& ui) {
  ui.MessageBox({.text = Ansi("Die PIN ist zu lang. Ihre Karte nimmt höchstens 16 Bytes;\n"
                              "Umlaute und andere Sonderzeichen belegen zwei oder drei davon."),
                 .caption = "PIN zu lang",
                 .icon = MsgIcon::kError});
}

}  // namespace vornik
