/*
 * Maps a driver connection error code to a message box. A fixed table groups codes that share one
 * explanation. The first group holding the code supplies its UTF-8 caption and text, converted to
 * the ANSI code page. A code found in no group gets a generic box that shows its number in hex,
 * and every box uses the information icon.
 */
#include "ports/connect_error.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace vornik {
namespace {

// One table row: every code in codes gets the same caption and text.
struct KnownError {
  std::vector<std::uint16_t> codes;
  std::string_view caption;  // UTF-8
  std::string_view text;     // UTF-8
};

const std::array<KnownError, 9>& KnownErrors() {
  // Built once, on the first call, as a function-local static. No code appears in two rows, so the
  // row order does not change any result.
  static const std::array<KnownError, 9> errors = {{
      {{4, 16, 34},
       "Gerät nicht gefunden",
       "Zu dem gewünschten Gerät konnte keine Verbindung aufgebaut\nwerden (Timeout im Link "
       "Manager).\nProbieren Sie es bitte erneut."},
      {{5, 24, 256, 257, 4099},
       "Verbindung abgelehnt",
       "Die Gegenstelle hat aus Sicherheitsgründen die Verbindung\nabgelehnt. Möglicherweise haben "
       "Sie eine falsche PIN eingegeben."},
      {{6},
       "Keine PIN",
       "Die Authentifizierung ist fehlgeschlagen.\nFür den Verbindungsaufbau benötigen Sie eine "
       "PIN.\nProbieren Sie es bitte erneut."},
      {{8, 259, 512, 769},
       "Gerät reagiert nicht",
       "Es ist zu einem Timeout im Bluetooth Protokoll gekommen.\nDie Gegenstelle reagiert nicht "
       "auf unseren Verbindungsaufbau-\nwunsch. Probieren Sie bitte erneut."},
      {{9},
       "Keine Resourcen frei",
       "Die max. Anzahl offener Baseband Verbindungen ist\nerreicht. Es kann keine neue Verbindung "
       "aufgebaut\nwerden (vielleicht: unsuccessfull Disconnection).\nProbieren Sie es bitte "
       "erneut."},
      {{33},
       "Role Switch nicht möglich",
       "Die Gegenseite lehnt den Rollentausch\nab. Möglicherweise unterstützt sie nicht\nden "
       "Tausch der Master/Slave Rolle."},
      {{305}, "Port in Benutzung", "Der Port wird gerade benutzt.\nBitte probieren Sie es später nochmal."},
      {{768, 4098},
       "Verbindung abgelehnt",
       "Die Gegenstelle hat unsere Verbindung zurückgewiesen.\nVielleicht war die PIN falsch. "
       "\nProbieren Sie es bitte erneut."},
      {{1024},
       "Interner Protokollfehler",
       "Die Verbindung zu dem gewünschten Gerät kann nicht aufgebaut\nwerden. Es ist ein interner "
       "Fehler (L2CAP Registrierung) auf-\ngetreten. Notfalls müssen Sie die Bluetooth-Karte "
       "entfernen undund wieder hineinstecken. Probieren Sie es bitte erneut."},
  }};
  return errors;
}

}  // namespace

MessageBoxSpec ConnectErrorBox(std::uint16_t code) {
  for (const KnownError& error : KnownErrors()) {
    // Linear search over the rows and their codes; the first row holding the code wins.
    if (std::find(error.codes.begin(), error.codes.end(), code) != error.codes.end()) {
      return {.text = Ansi(error.text), .caption = Ansi(error.caption), .icon = MsgIcon::kInformation};
    }
  }
  char text[64];
  // %.3X pads to at least three hex digits: code 42 gives "0x02A" and 4660 gives "0x1234". The
  // 64-byte buffer holds the text even with the four digits of the largest 16-bit code.
  std::snprintf(text, sizeof text, "Unbekannter Fehler 0x%.3X aufgetreten.", unsigned{code});
  return {.text = text, .caption = "unbekannter Fehler", .icon = MsgIcon::kInformation};
}

}  // namespace vornik
