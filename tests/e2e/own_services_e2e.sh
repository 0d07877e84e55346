#!/usr/bin/env bash
# End-to-end test of the own services and the active connections on the simulated adapter, on a
# virtual X display with a tray host:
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
# - screenshots of both tables with rows, the dialog and the tray in each animation go to
#   SHOT_DIR.
#
# What vornik shows is read through its automation seam ($VORNIK_AUTOMATION_DIR).
#
# Usage: own_services_e2e.sh VORNIK KOLVO_SIM VORNIK_REG PORT_PROBE SHOT_DIR
set -euo pipefail

vornik=$1
sim=$2
reg=$3
probe=$4
shot_dir=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/vornik-own-e2e-XXXXXX")
root=$work/root
auto=$work/automation
probe_dir=$work/probe
mkdir -p "$root" "$auto" "$probe_dir" "$shot_dir"
pids=()
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=virtual_desktop.sh
source "$here/virtual_desktop.sh"
# shellcheck source=automation_state.sh
source "$here/automation_state.sh"

# The probe ends with the test too: it is the application that vornik started.
end_probes() {
  local file
  for file in "$probe_dir"/args-*; do
    [ -e "$file" ] || continue
    kill "${file##*/args-}" 2>/dev/null || true
  done
}
trap 'end_probes; end_started "$work"' EXIT

start_virtual_desktop "$work"

phone=00-02-EE-51-C4-A1
# The row names the device by its address until the search has found its name.
phone_row="($phone|Nokia 6310i)"
cat >"$work/scenario.json" <<EOF_SCENARIO
{
  "adapter": {"address": "00-1B-DC-0F-4E-27", "name": "Kolvo Testkarte",
              "system_ports": ["COM1", "COM2"]},
  "devices": [{"address": "$phone", "name": "Nokia 6310i", "class": "0x520204"}]
}
EOF_SCENARIO

export VORNIK_ROOT=$root
export VORNIK_WINDOWS=2000
export VORNIK_PROBE_DIR=$probe_dir
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# The autostart application of own Serial Port services: the probe, on the port's device.
own_serial='HKCU\Software\Teglar\Vornik\AutoStart\OwnServices\00-00-11-01-00-00-10-00-80-80-00-80-5F-9B-34-FB'
"$reg" add 'HKCU\Software\Teglar\Vornik\AutoStart' /v Enabled /d 1 /f >/dev/null
"$reg" add "$own_serial" /v Enabled /d 1 /f >/dev/null
"$reg" add "$own_serial" /v AppName /d "$probe" /f >/dev/null
"$reg" add "$own_serial" /v AppArgs /d '($PORTNAME)' /f >/dev/null

"$sim" --root "$root" --scenario "$work/scenario.json" >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for "[ -e '$root/devices/COM99' ]" || fail "kolvo-sim did not offer COM99"

export QT_QPA_PLATFORM=xcb
VORNIK_AUTOMATION_DIR=$auto "$vornik" >"$work/vornik.log" 2>&1 &
vornik_pid=$!
pids+=("$vornik_pid")
expect_state "address=00-1B-DC-0F-4E-27"
expect_state "tray=idle"
automate "tray-shot $shot_dir/tray-idle.png"
timeout "$(patience 20)" "$vornik" >"$work/second.log" 2>&1 || fail "the second vornik did not end"
expect_state "visible=1"

# The own service: COM1 and COM2 belong to the system, so COM3 is offered first.
automate "click MainWin BInstallOwn"
expect_state "window=AskOwnWin"
automate "choose AskOwnWin CBCOM COM3"
automate "screenshots $shot_dir/own-dialog"
[ -s "$shot_dir/own-dialog/window-AskOwnWin.png" ] || fail "no screenshot of the dialog"
automate "click AskOwnWin BOK"
expect_state "own=COM3|Serial Port"
has_state "dialogs=0" || fail "a hint was shown although the application was started"
"$reg" query 'HKLM\System\CurrentControlSet\Services\Kolvo\Devices\COMM\2' /v LocalService |
  grep -q 'REG_DWORD *0x1$' || fail "the own service's record was not stored"

# The application got the port's device path and holds the port open.
wait_for "ls '$probe_dir'/args-* >/dev/null 2>&1" || fail "the autostart application did not start"
args_file=$(ls "$probe_dir"/args-*)
probe_pid=${args_file##*/args-}
[ "$(cat "$args_file")" = "$probe
$root/devices/COM3" ] || fail "the application got: $(cat "$args_file")"
expect_state "connection=n/a|Serial Port|COM3|warte|0|0|0,0|0,0"

# A remote device connects and sends 4096 bytes a second; the application echoes them.
"$sim" --root "$root" ctl connect "$phone" COM3 >/dev/null || fail "the device could not connect"
expect_state_matching "connection=$phone_row\|Serial Port\|COM3\|Verbunden.*"
expect_state "tray=connected"
# The device tree lists the connected device with its connection's state image.
expect_state_matching "node=[^|]*$phone[^|]*\|-?[0-9]+\|[0-9]+"
automate "tray-shot $shot_dir/tray-connected.png"
"$sim" --root "$root" ctl traffic COM3 in 4096 >/dev/null || fail "no traffic"
expect_state "tray=active"
automate "tray-shot $shot_dir/tray-active.png"
# Rates appear from the second refresh and grow to the stream's over three samples.
expect_state_matching "connection=$phone_row\|Serial Port\|COM3\|Verbunden[^|]*\|[0-9.,]+( k)?\|[0-9.,]+( k)?\|[1-9][0-9]*[.,][0-9]\|[1-9][0-9]*[.,][0-9]" 30
first=$(state_value connection)
wait_for "[ \"\$(state_value connection)\" != '$first' ]" || fail "the byte counts did not rise"
automate "screenshots $shot_dir/connected"

# The remote closes: the application still holds the port, which waits again.
"$sim" --root "$root" ctl traffic COM3 in 0 >/dev/null
"$sim" --root "$root" ctl close COM3 >/dev/null || fail "the remote could not close"
expect_state_matching "connection=n/a\|Serial Port\|COM3\|warte\|.*"
expect_state "tray=idle"

# The application ends: the port closes and its row goes.
kill "$probe_pid"
expect_state "connection=|||||||" 20
has_state_matching "connection=.*COM3.*" && fail "the row of COM3 stayed"

kill -TERM "$vornik_pid"
wait_for "! kill -0 $vornik_pid 2>/dev/null" || fail "vornik did not end on SIGTERM"
for col in 0 1 2 3 4 5 6 7; do
  "$reg" query 'HKCU\Software\Teglar\Vornik\MainWin' /v "SGPerformanceCol${col}Width" >/dev/null ||
    fail "the width of column $col of the active connections was not stored"
done
if "$reg" query 'HKCU\Software\Teglar\Vornik\MainWin' /v SGPerformanceCol8Width >/dev/null 2>&1; then
  fail "the filler column's width was stored"
fi
for shot in tray-idle tray-connected tray-active own-dialog/window-AskOwnWin connected/main-page-1 connected/main-page-2; do
  [ -s "$shot_dir/$shot.png" ] || fail "no screenshot $shot"
done
echo "own services end-to-end: all checks passed; screenshots in $shot_dir"
