#!/usr/bin/env bash
# End-to-end test of what a screen reader, dictation and the desktop's window rules make of the
# program, on the simulated adapter (through AT-SPI, see ui.py):
# - the status line reads what it says ("Bereit", "BT-Modul aktiv") and announces each change;
# - the column headers of "Aktive Verbindungen" are spoken without line breaks;
# - a PIN put into the PIN dialog through the editable-text interface (dictation, an on-screen
#   keyboard) is the PIN the driver receives, and the dialog's name field is spoken in German;
# - PINs put into the settings page that way enable "Übernehmen" and reach the driver;
# - the PIN dialog takes keys while a message box is open, and while "Teste Verbindung" runs
#   modally: the connection test to a device that asks for a PIN succeeds.
#
# Usage: desktop_access_e2e.sh VORNIK KOLVO_SIM VORNIK_REG SHOT_DIR
set -euo pipefail

vornik=$1
sim=$2
reg=$3
shot_dir=$4

# shellcheck source=e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
start_session access

nokia=00-02-EE-51-C4-A1
phone=00-0A-3A-12-34-56
headset=00-0A-3A-65-43-21

# The Nokia asks for a PIN on every new link, as the built-in scenario's does.
cat >"$work/scenario.json" <<EOF
{
  "adapter": {"address": "00-1B-DC-0F-4E-27", "name": "Kolvo Testkarte", "security_mode": 4,
              "pin": "0815", "system_ports": ["COM1", "COM2"]},
  "devices": [
    {"address": "$nokia", "class": "0x520204", "name": "Nokia 6310i", "pin": "1234",
     "authentication": true,
     "sdp": {"services": [
       {"uuid": "0x1103", "type": "rfcomm", "scn": 1, "name": "Dial-up networking",
        "provider": "Nokia", "behaviour": "modem"}]}},
    {"address": "$phone", "class": "0x5A020C", "name": "Testtelefon", "pin": "Bär1"},
    {"address": "$headset", "class": "0x240404", "name": "Kopfhörer", "pin": "Öl 42"}
  ]
}
EOF

# The print spooler that a connection test stops and starts again.
mkdir -p "$root/run/services"
echo running >"$root/run/services/spooler"

start_sim
start_vornik
show_window

# The status line reads what it says, and a change is announced as a screen reader hears it.
status=(frame Vornik "status bar" ".*")
tree=(frame Vornik tree "Baumansicht Bluetooth Umgebung")
ui --timeout 60 wait "${tree[@]}" "table cell" "Dial-up networking"
ui --timeout 60 wait "${tree[@]}" "table cell" "Kopfhörer \($headset\)"
ui --timeout 60 expect "${status[@]}" -- "Bereit"
ui announce "status bar" "BT-Modul aktiv" -- "$sim" --root "$root" ctl stack busy
ui expect "${status[@]}" -- "BT-Modul aktiv"
ui announce "status bar" "Bereit" -- "$sim" --root "$root" ctl stack idle

# The headers of the active connections, each on one line; the filler column's is empty.
ui click frame Vornik "page tab" "Aktive Verbindungen"
headers=$(/usr/bin/python3 "$here/ui.py" --failures "$shot_dir" headers frame Vornik table "Aktive Verbindungen") ||
  fail "the headers of the active connections could not be read"
expected=$(printf '[%s]\n' "Gerät" Dienst Port Status "empfangene Bytes" "gesendete Bytes" \
  "Empfangsrate kB/s" "Senderate kB/s" "")
[ "$headers" = "$expected" ] || fail "the headers are spoken as: $headers"

# A PIN put in without keys: the name field is spoken as German text, the driver gets the PIN.
pin_dialog=(dialog "Bluetooth: PIN eingeben")
ctl pin-request "$headset" >/dev/null || fail "kolvo-sim did not ask for a PIN"
ui expect "${pin_dialog[@]}" text "Name des Geräts" -- "Kopfhörer"
ui put "${pin_dialog[@]}" "password text" PIN -- "Öl 42"
ui click "${pin_dialog[@]}" "push button" OK
ui gone "${pin_dialog[@]}"
expect_sim "PIN for $headset: paired"

# The settings page takes PINs put in that way: "Übernehmen" comes on and the driver gets a PIN
# of its length (its status shows no more of a PIN).
ui click frame Vornik "page tab" Einstellungen
ui no-state frame Vornik "push button" "Übernehmen" -- enabled
ui put frame Vornik "password text" PIN -- "4711ä"
ui put frame Vornik "password text" "PIN wiederholen" -- "4711ä"
ui click frame Vornik "push button" "Übernehmen"
expect_sim 'PIN: hidden, 6 bytes'

# A message box is open (the question before ending): the PIN dialog of a request that comes
# meanwhile takes the user's keys, and the box its answer afterwards.
ui menu Beenden
exit_box=(alert "Vornik beenden")
ui wait "${exit_box[@]}" "push button" Nein
ctl pin-request "$phone" >/dev/null || fail "kolvo-sim did not ask for a PIN"
ui type "${pin_dialog[@]}" "password text" PIN -- "Bär1"
ui click "${pin_dialog[@]}" "push button" OK
ui gone "${pin_dialog[@]}"
expect_sim "PIN for $phone: paired"
ui click "${exit_box[@]}" "push button" Nein
ui count alert ".*" -- 0

# "Teste Verbindung" runs modally: the Nokia's PIN request during the test takes the user's keys,
# and the test succeeds.
ui click frame Vornik "page tab" "Bluetooth Umgebung"
ui context-menu "${tree[@]}" "table cell" "Dial-up networking" -- Installieren
ui click dialog "Fremden Dienst installieren" "push button" OK
ui click dialog "Teste Verbindung" "push button" Testen
ui type "${pin_dialog[@]}" "password text" PIN -- "1234"
automate "screenshots $shot_dir"
ui click "${pin_dialog[@]}" "push button" OK
ui gone "${pin_dialog[@]}"
ui --timeout 30 wait alert "Test erfolgreich" label "Es wurde erfolgreich eine Verbindung aufgebaut\."
ui click alert "Test erfolgreich" "push button" OK
ui gone dialog "Teste Verbindung"
expect_sim "PIN for $nokia: paired"

stop_vornik
echo "desktop access end-to-end: all checks passed; screenshots in $shot_dir"
