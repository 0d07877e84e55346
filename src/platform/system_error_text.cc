/*
 * Maps the error codes the program meets to fixed German texts and converts them with Ansi; any
 * other code gets a numbered fallback.
 */
#include "platform/system_error_text.h"

#include <string_view>

#include "platform/codepage.h"
#include "platform/win_error.h"

namespace vornik {

std::string SystemErrorText(std::uint32_t code) {
  std::string_view text;
  switch (code) {
    case kErrorAccessDenied:
      text = "Zugriff verweigert";
      break;
    case kErrorInvalidData:
      text = "Die Daten sind unzulässig.";
      break;
    case kErrorGenFailure:
      text = "Ein an das System angeschlossenes Gerät funktioniert nicht.";
      break;
    case kErrorInvalidParameter:
      text = "Falscher Parameter.";
      break;
    case kErrorInsufficientBuffer:
      text = "Der an einen Systemaufruf übergebene Datenbereich ist zu klein.";
      break;
    case kErrorServiceAlreadyRunning:
      text = "Eine Instanz des Dienstes wird bereits ausgeführt.";
      break;
    case kErrorServiceDoesNotExist:
      text = "Der angegebene Dienst ist kein installierter Dienst.";
      break;
    case kErrorServiceCannotAcceptCtrl:
      text = "Der Dienst kann zum gegenwärtigen Zeitpunkt keine Steuerelemente annehmen.";
      break;
    case kErrorServiceNotActive:
      text = "Der Dienst wurde nicht gestartet.";
      break;
    default:
      // The fallback is plain ASCII and skips conversion; kErrorTimeout (1460), which has no case
      // here, gives "Systemfehler 1460.".
      return "Systemfehler " + std::to_string(code) + ".";
  }
  // Each listed text passes through Ansi before it is returned.
  return Ansi(text);
}

}  // namespace vornik
