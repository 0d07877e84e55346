#!/usr/bin/env bash
# End-to-end test of vornik on kolvo-bluez, with python3-dbusmock playing the system's Bluetooth
# daemon (its bluez5 template, steered by bluez_mock.py) on a private system bus, driven as a user
# with a screen reader drives it (through AT-SPI, see ui.py):
# - kolvo-bluez started while no daemon runs keeps running and offers COM99: vornik starts on it
#   without a registry box, tells that the hardware does not answer, and its Info page says why
#   there is no adapter;
# - the daemon with its adapter started later is served within 10 s as a card put in: the program
#   that ran without an adapter ends and comes back on the adapter's card, and its Info page shows
#   the address and the alias of the daemon's adapter;
# - a search finds the daemon's devices: the tree shows each with its name and the picture of its
#   class;
# - a device that begins a pairing makes the daemon ask our agent for a PIN: the program's PIN
#   dialog names the device, and the PIN the user types there is the agent's answer;
# - signals that another program on the bus forges and sends to kolvo-bluez alone (the daemon
#   leaving, the adapter removed, a device paired) change nothing: COM99 stays, no link key is
#   written, and the daemon's next PIN question still reaches the program;
# - the adapter unplugged is the card pulled out: the program ends and COM99 goes; plugged in
#   again, the program is back within 10 s, and a search finds the devices again;
# - kolvo-bluez ends on SIGTERM with exit code 0 and removes COM99; when the system bus goes away it
#   ends with 1, saying so, and removes COM99 too;
# - screenshots of the pages go to SHOT_DIR.
#
# Usage: bluez_e2e.sh VORNIK KOLVO_BLUEZ VORNIK_REG SHOT_DIR
set -euo pipefail

vornik=$1
bluez=$2
reg=$3
shot_dir=$4
mock_script=$(cd "$(dirname "$0")" && pwd)/bluez_mock.py
# One step of the mocked daemon's remote side (bluez_mock.py).
mock() { timeout "$(patience 30)" /usr/bin/python3 "$mock_script" "$@"; }

# shellcheck source=e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
start_session bluez

# A system bus of the test's own.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/system_bus" \
  --print-address=3 3>"$work/system-bus" >"$work/system-bus.log" 2>&1 &
system_bus_pid=$!
pids+=("$system_bus_pid")
wait_for "[ -s '$work/system-bus' ]" || fail "the system bus did not start"
DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/system-bus")
export DBUS_SYSTEM_BUS_ADDRESS
daemon_runs() {
  dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.bluez 2>/dev/null | grep -q "boolean true"
}

# The vornik that kolvo-bluez started below the root, other than the one whose id is $1; fails
# while there is none.
started_vornik() {
  local pid
  for pid in $(pgrep -x -f -- "$vornik"); do
    [ "$pid" != "$1" ] || continue
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "VORNIK_ROOT=$root" || continue
    echo "$pid"
    return 0
  done
  return 1
}
# Whether the process $1 has ended (a child of this script that nobody has waited for yet included).
ended() { [ ! -d "/proc/$1" ] || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
# The program on the card ended (vornik_pid) and the one kolvo-bluez started holds COM99 within
# 10 s (of a release build); it is vornik_pid from then on.
expect_program_back() {
  local old=$vornik_pid
  wait_for "ended $old" 10 || fail "the program did not end with the card ($1)"
  wait_for "vornik_pid=\$(started_vornik $old) && vornik_holds_com99" 10 ||
    fail "the program did not come back with the card ($1)"
}

# Short searches with short pauses. Names come from the searches' name requests: these machines
# have no Bluetooth sockets, so a service query, which would bring the name too, never reaches a
# device, and the program asks no name of a device whose services it still queries.
settings='HKCU\Software\Teglar\Vornik\Settings'
reg add "$settings\\Inquiry" /v Duration /d 2 /f >/dev/null
reg add "$settings\\Inquiry" /v Pause /d 5 /f >/dev/null
reg add "$settings" /v AutoSDP /d 0 /f >/dev/null

# No daemon yet: kolvo-bluez waits with COM99 there, and the program tells why it has no adapter.
# Every C99 message goes to the logs that a failure shows.
start_bluez --adapter hci0 --trace "$work/c99-trace.log" --program "$vornik"
start_vornik
fault_box=("dialog|frame" "Bluetooth Fehler")
ui wait "${fault_box[@]}" label "Hardware Fehler: Die Bluetooth Hardware reagiert nicht mehr\."
ui click "${fault_box[@]}" "push button" OK
show_window
ui click frame Vornik "page tab" Info
ui expect frame Vornik text "Firmware-Version:" -- "Kein Adapter: der Bluetooth-Dienst \(BlueZ\) ist nicht gestartet"
ui count alert "Registry Fehler" -- 0
automate "screenshots $shot_dir"
kill -0 "$bluez_pid" 2>/dev/null || fail "kolvo-bluez ended without a daemon"

# The daemon comes, with its adapter and the devices around it.
/usr/bin/python3 -m dbusmock --system --template bluez5 >>"$work/daemon.log" 2>&1 &
pids+=($!)
wait_for daemon_runs || fail "the mocked Bluetooth daemon did not start"
# A daemon that asks its agent, as the real one does.
mock agent-template "$(cd "$(dirname "$0")/../bluez" && pwd)/mock_agent.py"
# The adapter comes with the address that bluez5 gives hci0: kolvo-bluez takes it as soon as it
# appears.
add_adapter() {
  mock adapter hci0 "Rechner am Fenster" 00:01:02:03:04:05
  mock device hci0 00:10:DC:E9:6F:03 "Notebook Anna" 0x12010C
  mock device hci0 00:02:EE:51:C4:A1 "Nokia 6310i" 0x5A0204
}
add_adapter
/usr/bin/python3 "$mock_script" answer-searches hci0 >"$work/searches.log" 2>&1 &
pids+=($!)
wait_for "grep -qx listening '$work/searches.log'" || fail "the devices do not answer searches"
first_vornik=$vornik_pid
expect_program_back "the adapter came"
# It ended as told, without a box to wait on.
status=0
wait "$first_vornik" || status=$?
[ "$status" -eq 0 ] || fail "the program on the card without an adapter ended with $status"

# The Info page shows the daemon's adapter.
show_window
ui click frame Vornik "page tab" Info
ui expect frame Vornik text "lokale Bluetooth Adresse:" -- "00-01-02-03-04-05"
ui expect frame Vornik text "lokaler Name:" -- "Rechner am Fenster"
ui expect frame Vornik text "Firmware-Version:" -- "(?!Kein Adapter).*"
ui count "${fault_box[@]}" -- 0

# A search finds the daemon's devices, with their names and the pictures of their classes.
ui click frame Vornik "page tab" "Bluetooth Umgebung"
tree=(frame Vornik tree "Baumansicht Bluetooth Umgebung")
ui --timeout 60 description "${tree[@]}" "table cell" "Notebook Anna \(00-10-DC-E9-6F-03\)" -- Laptop
ui --timeout 60 description "${tree[@]}" "table cell" "Nokia 6310i \(00-02-EE-51-C4-A1\)" -- Telefon

# The phone begins a pairing; the PIN typed in the program's dialog is our agent's answer.
wait_for '[ "$(mock default-agent)" = /org/vornik/kolvo/agent ]' ||
  fail "kolvo-bluez's agent is not the daemon's default agent"
mock ask-pin hci0 00:02:EE:51:C4:A1
pin_dialog=(dialog "Bluetooth: PIN eingeben")
ui expect "${pin_dialog[@]}" text ".*" -- "Nokia 6310i|00-02-EE-51-C4-A1"
ui type "${pin_dialog[@]}" "password text" PIN -- "0815"
ui click "${pin_dialog[@]}" "push button" OK
ui gone "${pin_dialog[@]}"
wait_for "mock answers | grep -qx 'RequestPinCode /org/bluez/hci0/dev_00_02_EE_51_C4_A1 pin 0815'" ||
  fail "the agent did not answer with the PIN typed: $(mock answers)"

# Another program forges the bus's and the daemon's signals and sends them to kolvo-bluez alone.
forge() { timeout "$(patience 30)" /usr/bin/python3 "$(dirname "$0")/forge_signal.py" "$bluez_pid" "$@"; }
forge daemon-left
forge adapter-removed /org/bluez/hci0
forge paired /org/bluez/hci0/dev_00_10_DC_E9_6F_03
mock ask-pin hci0 00:02:EE:51:C4:A1
ui expect "${pin_dialog[@]}" text ".*" -- "Nokia 6310i|00-02-EE-51-C4-A1"
ui type "${pin_dialog[@]}" "password text" PIN -- "4711"
ui click "${pin_dialog[@]}" "push button" OK
ui gone "${pin_dialog[@]}"
wait_for "mock answers | grep -qx 'RequestPinCode /org/bluez/hci0/dev_00_02_EE_51_C4_A1 pin 4711'" ||
  fail "after the forged signals the agent did not answer the daemon: $(mock answers)"
[ -e "$root/devices/COM99" ] || fail "a forged removal of the adapter pulled the card out"
! reg query 'HKLM\SYSTEM\CurrentControlSet\Services\Kolvo\Security\00-01-02-03-04-05\00-10-DC-E9-6F-03' \
  /v LinkKey >/dev/null 2>&1 || fail "a forged pairing wrote a link key"

# The adapter unplugged is the card pulled out: the program ends, without a box, and COM99 goes.
# Plugged in again, the program comes back and searches.
mock remove-adapter hci0
wait_for "ended $vornik_pid" 10 || fail "the program did not end with the card"
wait_for "[ ! -e '$root/devices/COM99' ]" || fail "COM99 stayed without the adapter"
add_adapter
expect_program_back "the adapter was plugged in again"
show_window
ui click frame Vornik "page tab" Info
ui expect frame Vornik text "lokale Bluetooth Adresse:" -- "00-01-02-03-04-05"
ui click frame Vornik "page tab" "Bluetooth Umgebung"
ui --timeout 60 description "${tree[@]}" "table cell" "Notebook Anna \(00-10-DC-E9-6F-03\)" -- Laptop

# The end of the session; the program is no child of this script now.
kill -TERM "$vornik_pid"
wait_for "ended $vornik_pid" || fail "vornik did not end on SIGTERM"

# The driver ends on SIGTERM and takes its devices along.
kill -TERM "$bluez_pid"
status=0
wait "$bluez_pid" || status=$?
[ "$status" -eq 0 ] || fail "kolvo-bluez ended with $status on SIGTERM"
[ ! -e "$root/devices/COM99" ] || fail "kolvo-bluez left COM99 behind"

# A system bus that goes away ends the driver with 1, saying so, and it takes its devices along.
start_bluez --adapter hci0
kill -TERM "$system_bus_pid"
status=0
wait "$bluez_pid" || status=$?
[ "$status" -eq 1 ] || fail "kolvo-bluez ended with $status when the system bus went away"
grep -q "the system bus went away" "$work/bluez.log" || fail "no word on the bus that went away"
[ ! -e "$root/devices/COM99" ] || fail "kolvo-bluez left COM99 behind"
echo "bluez_e2e: passed"
