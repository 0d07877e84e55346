/*
 * Builds the interface's named errors. Each is named kBusName plus ".Error." plus a short name and
 * carries a fixed German message; the two made from box texts convert the box's CP1252 text to
 * UTF-8.
 */
#include "dbusfront/bus_error.h"

#include "platform/codepage.h"

namespace vornik {
namespace {

BusError Named(std::string_view name, std::string message) {
  // e.g. Named("NotFound", ...) gives the name "de.vornik.Vornik1.Error.NotFound".
  return {std::string(kBusName) + ".Error." + std::string(name), std::move(message)};
}

}  // namespace

BusError AccessDenied() {
  return Named("AccessDenied",
               "Zugriff verweigert: Vornik nimmt nur Aufrufe aus der Sitzung seines Benutzers an.");
}

BusError NotFound() { return Named("NotFound", "Das Objekt gibt es nicht mehr."); }

// `what` names the offending option, e.g. "Port".
BusError InvalidArgs(std::string_view what) {
  return Named("InvalidArgs", "Ungültiger Wert: " + std::string(what));
}

BusError NotPossible() { return Named("NotPossible", "Das ist im Moment nicht möglich."); }

BusError AgentExists() {
  return Named("AgentExists", "Ein anderes Programm beantwortet bereits die Anfragen.");
}

BusError NoAgent() { return Named("NoAgent", "Dieser Client beantwortet keine Anfragen."); }

BusError UnknownRequest() {
  return Named("UnknownRequest", "Diese Anfrage ist beantwortet oder unbekannt.");
}

// Question and Refused are what CallDecisions records as a call's outcome.
BusError Question(std::string_view text) { return Named("Question", Cp1252ToUtf8(text)); }

BusError Refused(std::string_view text) { return Named("Refused", Cp1252ToUtf8(text)); }

}  // namespace vornik
