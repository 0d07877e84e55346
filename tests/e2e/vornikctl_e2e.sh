#!/usr/bin/env bash
# vornikctl against vornik on kolvo-sim's built-in scenario, on a D-Bus session of its own and
# without a display, started with the arguments of the user unit that runs the program on a
# machine without a desktop, and ready as the unit counts it (its name is on the bus):
# the search lists the scenario's devices with their names; the "Serial Port" of the T68i
# installed on COM5 gives a device path whose pseudo-terminal echoes what is written to it, and
# the connection tests of that port and of the iPAQ's tell their results by the exit code; ports
# lists an own service with its device path and uninstall removes it; the
# agent answers the PIN request of the Nokia 6310i from its input, and the driver then holds the
# pairing; unpair deletes it. What the driver did is read from kolvo-sim's own state.
#
# Usage: vornikctl_e2e.sh VORNIK KOLVO_SIM VORNIKCTL VORNIK_SERVICE_UNIT
set -euo pipefail

vornik=$1
sim=$2
ctl=$3
unit=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
pids=()
# shellcheck source=virtual_desktop.sh
source "$here/virtual_desktop.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/vornik-ctl-XXXXXX")
root=$work/root
mkdir -p "$root"
trap 'end_started "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  local log
  for log in "$work"/*.log "$work"/*.out "$work"/*.err; do
    [ -f "$log" ] || continue
    echo "--- $(basename "$log"):" >&2
    tail -n 30 "$log" >&2
  done
  exit 1
}

# Runs vornikctl with the arguments, bounded in time; sets `status`, output in $work/ctl.out.
vornikctl() {
  status=0
  timeout "$(patience 120)" "$ctl" "$@" >"$work/ctl.out" 2>"$work/ctl.err" || status=$?
}
expect_status() {
  [ "$status" -eq "$1" ] || fail "vornikctl $2 ended with $status, not $1: $(cat "$work/ctl.err")"
}
sim_has() { timeout "$(patience 30)" "$sim" --root "$root" ctl state 2>/dev/null | grep -qF -- "$1"; }

keep_desktop_files_in "$work"
export VORNIK_ROOT=$root
unset DISPLAY WAYLAND_DISPLAY
dbus-daemon --session --nofork --nopidfile --address="unix:dir=$XDG_RUNTIME_DIR" \
  --print-address=3 3>"$work/session-bus" >"$work/dbus.log" 2>&1 &
pids+=($!)
wait_for "[ -s '$work/session-bus' ]" || fail "the D-Bus session did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/session-bus")
export DBUS_SESSION_BUS_ADDRESS

# Without the program, scripts learn so from the exit code; a wrong command line has its own.
vornikctl devices
expect_status 3 "devices without vornik"
grep -q 'Vornik läuft nicht' "$work/ctl.err" || fail "no word that vornik does not run"
vornikctl install 00-80-37-1F-22-5B
expect_status 2 "install without a service"

"$sim" --root "$root" --time-scale 10 >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for "[ -e '$root/devices/COM99' ]" || fail "kolvo-sim did not offer COM99"
# The unit's command line, with the program of this build in place of the installed one.
read -r -a unit_arguments <<<"$(sed -n 's#^ExecStart=/usr/bin/vornik\( \|$\)##p' "$unit")"
[ "${unit_arguments[*]}" = "--headless" ] || fail "the unit starts vornik with: ${unit_arguments[*]}"
"$vornik" "${unit_arguments[@]}" </dev/null >"$work/vornik.log" 2>&1 &
vornik_pid=$!
pids+=("$vornik_pid")
bus_name=$(sed -n 's/^BusName=//p' "$unit")
wait_for "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetNameOwner string:'$bus_name' >/dev/null 2>&1" 30 ||
  fail "vornik --headless did not take $bus_name on the bus"

# The search lists every device in range with its name (the one without a name shows none).
vornikctl search
expect_status 0 search
for name in "Nokia 6310i" "T68i" "Notebook Anna" "Büro-PC Müller" "HP Deskjet 995c" \
  "Ericsson HBH-30" "Axis 9010 Access Point" "Mirel Datenlogger" "iPAQ 3870"; do
  grep -qF -- "$name" "$work/ctl.out" || fail "the search did not list $name"
done
vornikctl --json devices
expect_status 0 "--json devices"
python3 - "$work/ctl.out" <<'PY' || fail "the JSON device list is not the scenario's"
import json, sys
devices = {d["address"]: d for d in json.load(open(sys.argv[1]))}
assert devices["00-80-37-1F-22-5B"]["name"] == "T68i", devices
assert devices["00-80-37-1F-22-5B"]["class"] == 0x52020C
assert devices["00-0B-24-90-D7-1A"]["name"] == ""
PY

# The T68i's serial port on COM5: its device path echoes.
vornikctl install 00-80-37-1F-22-5B "Serial Port" --port COM5
expect_status 0 install
[ "$(cat "$work/ctl.out")" = "COM5  $root/devices/COM5" ] || fail "install told: $(cat "$work/ctl.out")"
vornikctl --json ports
expect_status 0 "--json ports"
path=$(python3 -c 'import json, sys; print(next(p["device_path"] for p in json.load(open(sys.argv[1])) if p["port"] == "COM5"))' \
  "$work/ctl.out") || fail "ports did not list COM5"
timeout "$(patience 30)" python3 - "$path" <<'PY' || fail "the port's device did not echo"
import os, select, sys, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
sent = b"Vornik ohne Bildschirm\n"
os.write(fd, sent)
got = b""
while len(got) < len(sent):
    ready, _, _ = select.select([fd], [], [])
    got += os.read(fd, 64)
assert got == sent, got
PY
sim_has "COM5" || fail "kolvo-sim does not offer COM5"

# The connection test tells its result by the exit code: the T68i answers, the iPAQ refuses.
vornikctl test COM5
expect_status 0 "test of the T68i's port"
[ "$(cat "$work/ctl.out")" = "Es wurde erfolgreich eine Verbindung aufgebaut." ] ||
  fail "the test of COM5 told: $(cat "$work/ctl.out")"
vornikctl install 00-02-C7-18-4B-F1 "Serial Port" --port COM6
expect_status 0 "install of the iPAQ's serial port"
vornikctl --json test COM6
expect_status 5 "test of the iPAQ's port"
python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); assert r["port"] == "COM6" and not r["connected"] and r["message"], r' \
  "$work/ctl.out" || fail "the failed test told: $(cat "$work/ctl.out")"

# An own service (installed through the bus, as vornikctl has no command for it) is listed with
# its device path too, and uninstall removes it.
busctl --user call de.vornik.Vornik1 /de/vornik/Vornik1/adapter de.vornik.Vornik1.Adapter \
  InstallOwnService 'a{sv}' 1 Port s COM8 >/dev/null || fail "the own service was not installed"
vornikctl --json ports
python3 -c 'import json, sys; assert {"port": "COM8", "kind": "own", "service": "Serial Port", "device_path": sys.argv[2]} in json.load(open(sys.argv[1]))' \
  "$work/ctl.out" "$root/devices/COM8" || fail "ports did not list the own service: $(cat "$work/ctl.out")"
vornikctl uninstall COM8 --yes
expect_status 0 "uninstall of the own service"
vornikctl ports
grep -q '^COM8 ' "$work/ctl.out" && fail "the own service is still listed"

# The agent answers the Nokia's PIN request with the line it reads.
mkfifo "$work/pin"
"$ctl" agent <"$work/pin" >"$work/agent.out" 2>"$work/agent.err" &
agent_pid=$!
pids+=("$agent_pid")
exec 3>"$work/pin"
wait_for "grep -q 'beantwortet jetzt' '$work/agent.err'" || fail "the agent did not register"
timeout "$(patience 30)" "$sim" --root "$root" ctl pin-request 00-02-EE-51-C4-A1 >/dev/null ||
  fail "kolvo-sim refused the PIN request"
wait_for "grep -qF 'Nokia 6310i möchte mit Ihnen eine PIN austauschen.' '$work/agent.out'" ||
  fail "the agent did not show the PIN request"
echo 1234 >&3
wait_for "sim_has 'paired: 00-02-EE-51-C4-A1'" 30 || fail "the driver holds no pairing with the Nokia"
exec 3>&-
agent_status=0
wait_for "! kill -0 $agent_pid 2>/dev/null" || fail "the agent did not end with its input"
wait "$agent_pid" || agent_status=$?
[ "$agent_status" -eq 0 ] || fail "the agent ended with $agent_status"
vornikctl pairings
expect_status 0 pairings
grep -q '^Nokia 6310i  *00-02-EE-51-C4-A1$' "$work/ctl.out" || fail "pairings did not list the Nokia"

# unpair deletes it; a second time there is nothing to delete.
vornikctl unpair 00-02-EE-51-C4-A1
expect_status 0 unpair
wait_for "sim_has 'paired: 00-02-EE-51-C4-A1 (deleted)'" || fail "the driver still holds the pairing"
vornikctl pairings
grep -q '00-02-EE-51-C4-A1' "$work/ctl.out" && fail "pairings still lists the Nokia"
vornikctl unpair 00-02-EE-51-C4-A1
expect_status 4 "unpair of a deleted pairing"

kill -TERM "$vornik_pid"
wait_for "! kill -0 $vornik_pid 2>/dev/null" || fail "vornik did not end on SIGTERM"
echo "vornikctl end to end: all checks passed"
