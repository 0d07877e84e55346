#!/usr/bin/env bash
# End-to-end test of vornik without a display: `vornik --headless` on kolvo-sim's built-in
# scenario, on a private D-Bus session and without any X display, driven through its interface
# on the session bus only (bus_check.py): the device list, an install whose connection test
# succeeds and whose port echoes, the
# active connection, the named errors of the flows' questions, the PIN and authorization agent,
# the pairings, the settings, the uninstall, and the interface compared with docs/dbus.md. At the
# end SIGTERM ends the program cleanly, as systemd stops the user service.
#
# Usage: headless_bus_e2e.sh VORNIK KOLVO_SIM DOC
set -euo pipefail

vornik=$1
sim=$2
doc=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

pids=()
fail() {
  echo "FAILED: $*" >&2
  local log
  for log in "$work"/*.log; do
    [ -f "$log" ] || continue
    echo "--- $(basename "$log"):" >&2
    tail -n 20 "$log" >&2
  done
  exit 1
}
# shellcheck source=virtual_desktop.sh
source "$here/virtual_desktop.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/vornik-headless-XXXXXX")
trap 'end_started "$work"' EXIT
keep_desktop_files_in "$work"
root=$work/root
mkdir -p -m 700 "$root"
unset DISPLAY WAYLAND_DISPLAY
export VORNIK_ROOT=$root VORNIK_WINDOWS=2000

dbus-daemon --session --nofork --nopidfile --address="unix:dir=$XDG_RUNTIME_DIR" \
  --print-address=3 3>"$work/session-bus" >"$work/dbus.log" 2>&1 &
pids+=($!)
wait_for "[ -s '$work/session-bus' ]" || fail "the D-Bus session did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/session-bus")
export DBUS_SESSION_BUS_ADDRESS

"$sim" --root "$root" >>"$work/sim.log" 2>&1 &
pids+=($!)
wait_for "[ -e '$root/devices/COM99' ]" || fail "kolvo-sim did not offer COM99"

"$vornik" --headless >>"$work/vornik.log" 2>&1 &
vornik_pid=$!
pids+=("$vornik_pid")
wait_for "busctl --user status de.vornik.Vornik1 >/dev/null 2>&1" ||
  fail "vornik --headless did not take its name on the bus"

/usr/bin/python3 "$here/bus_check.py" "$sim" "$root" "$doc" || fail "bus_check.py"

kill -TERM "$vornik_pid"
wait_for "! kill -0 $vornik_pid 2>/dev/null" 10 || fail "vornik --headless did not end on SIGTERM"
status=0
wait "$vornik_pid" || status=$?
[ "$status" -eq 0 ] || fail "vornik --headless ended with $status"
if grep -q . "$work/vornik.log"; then fail "vornik --headless wrote: $(cat "$work/vornik.log")"; fi
echo "headless bus session as expected"
