#!/usr/bin/env bash
# End-to-end test of pairing and security on the simulated adapter, driven as a user with a
# screen reader drives it (through AT-SPI, see ui.py):
# - the driver asks for a PIN: the dialog names the device, the user types the PIN (with an
#   umlaut) and presses OK, and the driver pairs and stores the link key;
# - the pairing shows on the page "Gekoppelte Geräte"; deleting it there removes the link key,
#   and the driver no longer counts the device as paired;
# - an incoming connection to an own service asks for authorization; "Nein" leaves it unmade;
# - the settings page shows the driver's PIN, and "Übernehmen" gives the driver a new PIN and
#   security mode;
# - the session ends cleanly while an authorization question is open;
# - every control of both dialogs and of the question box has a name;
# - screenshots of both dialogs and both pages go to SHOT_DIR.
#
# The driver is driven and read through `kolvo-sim ctl`, the registry through vornik-reg.
#
# Usage: security_e2e.sh VORNIK KOLVO_SIM VORNIK_REG SHOT_DIR
set -euo pipefail

vornik=$1
sim=$2
reg=$3
shot_dir=$4

# shellcheck source=e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
start_session security

adapter=00-1B-DC-0F-4E-27
phone=00-0A-3A-12-34-56
pairing_key="HKLM\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Security\\$adapter\\$phone"

# The phone never answers a name request (page time-out), so that the first request names it by
# its address however many searches the program has made by then (the slower sanitizer builds
# make several); the driver still stores its name with the pairing.
cat >"$work/scenario.json" <<EOF
{
  "adapter": {
    "address": "$adapter",
    "name": "Kolvo Testkarte",
    "firmware": "2.3.4",
    "security_mode": 4,
    "pin": "0815"
  },
  "devices": [
    {"address": "$phone", "class": "0x5A020C", "name": "Testtelefon", "pin": "Bär1",
     "name_status": 4}
  ]
}
EOF

# An own service on COM8, as the program stores it on Windows 2000.
cat >"$work/own_service.reg" <<'EOF'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Kolvo\Devices\COMM\7]
"Capabilities"=hex:14,00,00,00
"ClassGUID"="{3E7A51C4-0B6D-4F2E-8C19-A4D27F60E5B2}"
"ConfigFlags"=hex:00,00,00,00
"PORTNAME"="COM8"
"ClassOfDevice"=hex:00,00,00
"UUID"=hex:00,00,11,01,00,00,10,00,80,00,00,80,5f,9b,34,fb
"BD_ADDR"=hex:ff,ff,ff,ff,ff,ff
"PSM"=hex:03,00
"PSM_Data"=hex:00,00
"PSM_Control"=hex:00,00
"PSM_Notification"=hex:00,00
"SCN"=hex:04
"PSRMode"=hex:00
"PSPMode"=hex:00
"PSMode"=hex:00
"PType"=hex:00,00
"Security"=hex:00,00,00,00
"DontSendRPN"=hex:00
"MinConnectionDuration"=hex:00,00,00,00
"AllowRoleSwitch"=hex:01
"FRIENDLYNAME"="Messdaten auf Kolvo an COM8"
"DeviceDesc"="Kolvo"
"ServiceName"="Messdaten"
"ServiceDescription"=""
"ProviderName"=""
"TimeStamp"="15.12.2026 13:00:00"
"LocalService"=dword:00000001
EOF

reg import "$work/own_service.reg" >/dev/null || fail "the own service could not be stored"
start_sim
start_vornik

# The PIN request: the dialog names the device by its address, the user types the PIN.
pin_dialog=(dialog "Bluetooth: PIN eingeben")
ctl pin-request "$phone" >/dev/null || fail "kolvo-sim did not ask for a PIN"
ui expect "${pin_dialog[@]}" text ".*" -- "$phone"
ui wait "${pin_dialog[@]}" label "\(Name nicht vorhanden\)"
ui type "${pin_dialog[@]}" "password text" PIN -- "Bär1"
automate "screenshots $shot_dir"
ui unnamed
ui click "${pin_dialog[@]}" "push button" OK
ui gone "${pin_dialog[@]}"
expect_sim "PIN for $phone: paired"

reg query "$pairing_key" /v LinkKey >/dev/null || fail "the driver stored no link key"

# The page "Gekoppelte Geräte" lists the pairing; deleting it removes the link key only. A second
# start shows the running program's window.
show_window
ui click frame Vornik "page tab" "Gekoppelte Geräte"
ui wait frame Vornik label "Hier können Sie Koppelungen löschen"
paired=(frame Vornik table "Gekoppelte Geräte")
ui row "${paired[@]}" -- Testtelefon "$phone"
automate "screenshots $shot_dir"
cp "$shot_dir/main-page-4.png" "$shot_dir/paired-devices.png"
ui select "${paired[@]}" "table cell" Testtelefon
ui click frame Vornik "push button" "Löschen"
ui wait alert "Kopplung löschen" label "Wollen Sie die Kopplung für \"Testtelefon \" wirklich löschen\?"
ui unnamed
ui click alert "Kopplung löschen" "push button" Ja
ui row "${paired[@]}" -- "" ""
ui no-row "${paired[@]}" -- Testtelefon
if reg query "$pairing_key" /v LinkKey >/dev/null 2>&1; then
  fail "the link key is still stored"
fi
reg query "$pairing_key" /v DeviceName >/dev/null || fail "the device's name went with the key"
expect_sim "paired: $phone (deleted)"

# A second PIN request after the deletion is asked again; cancelled, the driver hears a refusal.
ctl pin-request "$phone" >/dev/null || fail "kolvo-sim did not ask for a PIN"
# By now a search may have found the device's name.
ui expect "${pin_dialog[@]}" text ".*" -- "$phone|Testtelefon"
ui click "${pin_dialog[@]}" "push button" Abbrechen
ui gone "${pin_dialog[@]}"
expect_sim "PIN for $phone: refused"

# An incoming connection to the own service on COM8, held open by an application: the driver asks
# for authorization, and "Nein" leaves the port waiting, without a connection.
wait_for "[ -e '$root/devices/COM8' ]" || fail "kolvo-sim did not offer COM8"
# The application that holds the port open.
sleep 600 <>"$root/devices/COM8" &
application_pid=$!
pids+=("$application_pid")
expect_sim "COM8: waiting, own service"
ctl connect "$phone" COM8 >/dev/null || fail "kolvo-sim did not connect"
authorization=(dialog "Bluetooth: Verbindung annehmen")
# The device is named by its address until a search has found its name.
ui expect "${authorization[@]}" text "Das Gerät" -- "$phone \(Name nicht vorhanden\)|Testtelefon"
automate "screenshots $shot_dir"
ui unnamed
ui click "${authorization[@]}" "push button" Nein
ui gone "${authorization[@]}"
expect_sim "for $phone: refused"
expect_sim "COM8: waiting, own service"
if sim_has "COM8: connected"; then
  fail "the refused connection was made"
fi
kill "$application_pid"

# The settings page: a new PIN with umlauts and an invisible adapter reach the driver.
ui click frame Vornik "page tab" Einstellungen
ui type frame Vornik "password text" PIN -- "4711ä"
ui type frame Vornik "password text" "PIN wiederholen" -- "4711ä"
ui click frame Vornik "check box" Sichtbar
ui no-state frame Vornik "check box" Sichtbar -- checked
automate "screenshots $shot_dir"
cp "$shot_dir/main-page-5.png" "$shot_dir/settings.png"
ui click frame Vornik "push button" "Übernehmen"
expect_sim 'PIN: hidden, 6 bytes'
expect_sim "security mode: 0x0C"

# The session may end while the driver waits for the user's answer: vornik still ends cleanly.
sleep 600 <>"$root/devices/COM8" &
pids+=($!)
expect_sim "COM8: waiting, own service"
ctl connect "$phone" COM8 >/dev/null || fail "kolvo-sim did not connect"
ui wait "${authorization[@]}" "push button" Nein
stop_vornik
echo "security end-to-end: all checks passed; screenshots in $shot_dir"
