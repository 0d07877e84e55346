#!/usr/bin/env bash
# End-to-end test of the own services and the active connections on the simulated adapter, driven
# as a user with a screen reader drives it (through AT-SPI, see ui.py):
# - "Installieren" on "Eigene Dienste" with the dialog "Eigener Dienst" stores an own Serial Port
#   service on the first free COM port and lists it; the autostart application configured for
#   own Serial Port services (the probe program) is started with the port's device path, and no
#   hint is shown;
# - the application holds the port open: "Aktive Verbindungen" shows the port waiting;
# - a remote device connects and sends data at a rate; the application echoes it: the row shows
#   the device, "Verbunden", rising byte counts and a rate, the device tree marks the device, and
#   the tray animates;
# - the remote closes: the port waits again and the tray goes back to idle; the application
#   ends: the row goes;
# - every control of the dialog has a name;
# - screenshots of both tables with rows, the dialog and the tray in each animation go to
#   SHOT_DIR.
#
# The tray icon's animation is read through the automation seam: the icon is no part of the
# accessible tree.
#
# Usage: own_services_e2e.sh VORNIK KOLVO_SIM VORNIK_REG PORT_PROBE SHOT_DIR
set -euo pipefail

vornik=$1
sim=$2
reg=$3
probe=$4
shot_dir=$5

# shellcheck source=e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
start_session own
probe_dir=$work/probe
mkdir -p "$probe_dir"

# The probe ends with the test too: it is the application that vornik started.
end_probes() {
  local file
  for file in "$probe_dir"/args-*; do
    [ -e "$file" ] || continue
    kill "${file##*/args-}" 2>/dev/null || true
  done
}
session_cleanup=end_probes

phone=00-02-EE-51-C4-A1
# The row names the device by its address until the search has found its name.
phone_cell="$phone|Nokia 6310i"
cat >"$work/scenario.json" <<EOF_SCENARIO
{
  "adapter": {"address": "00-1B-DC-0F-4E-27", "name": "Kolvo Testkarte",
              "system_ports": ["COM1", "COM2"]},
  "devices": [{"address": "$phone", "name": "Nokia 6310i", "class": "0x520204"}]
}
EOF_SCENARIO

export VORNIK_PROBE_DIR=$probe_dir

# The autostart application of own Serial Port services: the probe, on the port's device.
own_serial='HKCU\Software\Teglar\Vornik\AutoStart\OwnServices\00-00-11-01-00-00-10-00-80-80-00-80-5F-9B-34-FB'
reg add 'HKCU\Software\Teglar\Vornik\AutoStart' /v Enabled /d 1 /f >/dev/null
reg add "$own_serial" /v Enabled /d 1 /f >/dev/null
reg add "$own_serial" /v AppName /d "$probe" /f >/dev/null
reg add "$own_serial" /v AppArgs /d '($PORTNAME)' /f >/dev/null

start_sim
start_vornik
expect_tray idle
tray_shot "$shot_dir/tray-idle.png"
show_window
ui click frame Vornik "page tab" Info
ui expect frame Vornik text "lokale Bluetooth Adresse:" -- 00-1B-DC-0F-4E-27

# The own service: COM1 and COM2 belong to the system, so COM3 is offered first.
ui click frame Vornik "page tab" "Eigene Dienste"
ui click frame Vornik "push button" Installieren
# On this desktop a combo box is named by its current item (its label is a relation).
ui choose dialog "Eigener Dienst" "combo box" ".*" -- COM3
automate "screenshots $shot_dir/own-dialog"
[ -s "$shot_dir/own-dialog/window-AskOwnWin.png" ] || fail "no screenshot of the dialog"
ui unnamed
ui click dialog "Eigener Dienst" "push button" OK
ui gone dialog "Eigener Dienst"
ui row frame Vornik table "Eigene Dienste" -- COM3 "Serial Port"
ui count alert ".*" -- 0
reg query 'HKLM\System\CurrentControlSet\Services\Kolvo\Devices\COMM\2' /v LocalService |
  grep -q 'REG_DWORD *0x1$' || fail "the own service's record was not stored"

# The application got the port's device path and holds the port open.
wait_for "ls '$probe_dir'/args-* >/dev/null 2>&1" || fail "the autostart application did not start"
args_file=$(ls "$probe_dir"/args-*)
probe_pid=${args_file##*/args-}
[ "$(cat "$args_file")" = "$probe
$root/devices/COM3" ] || fail "the application got: $(cat "$args_file")"
ui click frame Vornik "page tab" "Aktive Verbindungen"
connections=(frame Vornik table "Aktive Verbindungen")
ui row "${connections[@]}" -- n/a "Serial Port" COM3 warte 0 0 0,0 0,0

# A remote device connects and sends 4096 bytes a second; the application echoes them.
ctl connect "$phone" COM3 >/dev/null || fail "the device could not connect"
ui row "${connections[@]}" -- "$phone_cell" "Serial Port" COM3 "Verbunden.*"
expect_tray connected
# The device tree lists the connected device with its connection's state picture.
ui click frame Vornik "page tab" "Bluetooth Umgebung"
ui description frame Vornik tree "Baumansicht Bluetooth Umgebung" "table cell" ".*$phone.*" -- "Telefon, .+"
tray_shot "$shot_dir/tray-connected.png"
ctl traffic COM3 in 4096 >/dev/null || fail "no traffic"
expect_tray active
tray_shot "$shot_dir/tray-active.png"
# Rates appear from the second refresh and grow to the stream's over three samples.
ui click frame Vornik "page tab" "Aktive Verbindungen"
count='[0-9.,]+( k)?'
rate='[1-9][0-9]*[.,][0-9]'
ui --timeout 30 row "${connections[@]}" -- "$phone_cell" "Serial Port" COM3 "Verbunden.*" "$count" "$count" "$rate" "$rate"
# The row as it reads now, each cell as a regular expression of itself.
first=()
while IFS= read -r cell; do
  first+=("$(printf '%s' "$cell" | sed 's/[][\.*^$(){}+?|/]/\\&/g')")
done < <(/usr/bin/python3 "$here/ui.py" rows "${connections[@]}" | grep -F COM3 | head -n 1 | tr '\t' '\n')
[ "${#first[@]}" -ge 8 ] || fail "the row of COM3 could not be read"
ui no-row "${connections[@]}" -- "${first[@]:0:8}"
automate "screenshots $shot_dir/connected"

# The remote closes: the application still holds the port, which waits again.
ctl traffic COM3 in 0 >/dev/null
ctl close COM3 >/dev/null || fail "the remote could not close"
ui row "${connections[@]}" -- n/a "Serial Port" COM3 warte
expect_tray idle

# The application ends: the port closes and its row goes.
kill "$probe_pid"
ui row "${connections[@]}" -- "" "" "" "" "" "" "" ""
ui no-row "${connections[@]}" -- ".*" ".*" COM3

stop_vornik
for col in 0 1 2 3 4 5 6 7; do
  reg query 'HKCU\Software\Teglar\Vornik\MainWin' /v "SGPerformanceCol${col}Width" >/dev/null ||
    fail "the width of column $col of the active connections was not stored"
done
if reg query 'HKCU\Software\Teglar\Vornik\MainWin' /v SGPerformanceCol8Width >/dev/null 2>&1; then
  fail "the filler column's width was stored"
fi
for shot in tray-idle tray-connected tray-active own-dialog/window-AskOwnWin connected/main-page-1 connected/main-page-2; do
  [ -s "$shot_dir/$shot.png" ] || fail "no screenshot $shot"
done
echo "own services end-to-end: all checks passed; screenshots in $shot_dir"
