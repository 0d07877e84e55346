/*
 * Works out why no adapter can be served, and words that reason twice: for the log in English,
 * with a remedy, and for the program's Info page in German. AbsenceOf checks the bus, then the
 * daemon, then the adapter's facts, then its power, and returns the first one that fails. A
 * powered adapter gives no absence.
 */
#include "bluez/adapter_absence.h"

#include "bluez/dbus_adapter_client.h"
#include "bluez/radio_switch.h"

namespace vornik::bluez {

std::optional<Absence> AbsenceOf(const DbusAdapterClient* client, const std::filesystem::path& rfkill) {
  if (client == nullptr) return Absence::kNoBus;
  if (!client->daemon_runs()) return Absence::kNoDaemon;
  const std::optional<AdapterFacts> facts = client->Facts();
  if (!facts) return Absence::kNoAdapter;
  // The rfkill switches are read only for an adapter that is there but unpowered.
  if (facts->powered) return std::nullopt;
  const std::optional<RadioSwitch> radio_switch = RadioSwitchOf(rfkill, client->adapter_name());
  // If there is no switch for this adapter, or the switch does not block it, the answer is
  // kSwitchedOff. kBlocked needs both a switch and a block.
  return radio_switch && radio_switch->blocked() ? Absence::kBlocked : Absence::kSwitchedOff;
}

std::string AbsenceLogText(Absence absence, const std::string& asked) {
  // An empty `asked` means any adapter, so the text names none. With "hci1" it reads "the
  // Bluetooth adapter hci1".
  const std::string adapter = asked.empty() ? "the Bluetooth adapter" : "the Bluetooth adapter " + asked;
  switch (absence) {
    case Absence::kNoBus:
      return "cannot reach the system bus";
    case Absence::kNoDaemon:
      return "the Bluetooth daemon (BlueZ, org.bluez) does not run on the system bus; start it "
             "(systemctl start bluetooth) and try again";
    case Absence::kNoAdapter:
      // kNoAdapter words its own phrase rather than using `adapter`, giving "no adapter" or "no
      // adapter hci1".
      return "the Bluetooth daemon has " + (asked.empty() ? "no adapter" : "no adapter " + asked) +
             "; plug one in or name another with --adapter";
    case Absence::kSwitchedOff:
      return adapter + " is switched off; switch it on (bluetoothctl power on)";
    case Absence::kBlocked:
      return adapter + " is blocked by its radio switch; unblock it (rfkill unblock bluetooth, or the "
                       "machine's radio switch or flight mode)";
  }
  // This is reached only for a value outside the enumerators; it yields an empty text.
  return {};
}

std::string AbsenceProgramText(Absence absence, const std::string& asked) {
  const std::string adapter = asked.empty() ? "der Bluetooth-Adapter" : "der Adapter " + asked;
  switch (absence) {
    case Absence::kNoBus:
      return "Kein Adapter: der Systembus (D-Bus) ist nicht erreichbar";
    case Absence::kNoDaemon:
      return "Kein Adapter: der Bluetooth-Dienst (BlueZ) ist nicht gestartet";
    case Absence::kNoAdapter:
      // This message has its own wording for the no-name case and does not follow the "Kein
      // Adapter: " + adapter pattern.
      return asked.empty() ? "Kein Adapter: kein Bluetooth-Adapter angeschlossen"
                           : "Kein Adapter: " + adapter + " ist nicht angeschlossen";
    case Absence::kSwitchedOff:
      return "Kein Adapter: " + adapter + " ist ausgeschaltet";
    case Absence::kBlocked:
      return "Kein Adapter: " + adapter + " ist durch den Funkschalter gesperrt (rfkill)";
  }
  // This is reached only for a value outside the enumerators.
  return {};
}

}  // namespace vornik::bluez
