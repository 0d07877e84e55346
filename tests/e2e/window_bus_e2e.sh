#!/usr/bin/env bash
# End-to-end test of the bus interface of vornik with its window: calls on the session bus change
# what the window shows, checked as a screen reader reads it (ui.py):
# - a service installed through the bus is listed on "Fremde Dienste", without any dialog;
# - while a client answers as the agent, a PIN request opens no dialog and the client's PIN
#   pairs the device; once the agent has left the bus, the window's dialog opens again;
# - an uninstall through the bus, confirmed, removes the row.
#
# Usage: window_bus_e2e.sh VORNIK KOLVO_SIM VORNIK_REG SHOT_DIR
set -euo pipefail

vornik=$1
sim=$2
reg=$3
shot_dir=$4

# shellcheck source=e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
start_session window-bus

bus() { timeout "$(patience 60)" /usr/bin/python3 "$here/bus_tool.py" "$@"; }

anna=00-10-DC-E9-6F-03
cat >"$work/scenario.json" <<JSON
{
  "adapter": {"address": "00-1B-DC-0F-4E-27", "name": "Kolvo Testkarte", "security_mode": 4},
  "devices": [
    {"address": "$anna", "class": "0x12010C", "name": "Notebook Anna", "pin": "4711",
     "sdp": {"services": [
       {"uuid": "0x1101", "type": "rfcomm", "scn": 3, "name": "Serial Port",
        "description": "Bluetooth-COM-Port", "provider": "Teglar"}]}}
  ]
}
JSON
start_sim
start_vornik
wait_for "busctl --user status de.vornik.Vornik1 >/dev/null 2>&1" ||
  fail "vornik did not take its name on the bus"

show_window
ui click frame Vornik "page tab" "Fremde Dienste"
remote=(frame Vornik table "Fremde Dienste")

# The install through the bus: the table lists the port, no dialog opened for it.
serial=$(bus service "$anna" 00001101-0000-1000-8000-00805F9B34FB) || fail "no serial service"
reply=$(bus call "$serial" de.vornik.Vornik1.Service Install 'a{sv}' "{'Port': <'COM5'>}") ||
  fail "the install through the bus failed: $reply"
[ "$reply" = "('COM5',)" ] || fail "the install gave $reply"
ui row "${remote[@]}" -- COM5 "Serial Port" "Notebook Anna"
ui count dialog ".*" -- 0

# The agent answers the PIN request; the window opens no dialog for it.
# Started without the shell function, so that its process id is the one to end.
timeout "$(patience 120)" /usr/bin/python3 "$here/bus_tool.py" agent 4711 \
  >"$work/agent.out" 2>"$work/agent.log" &
agent_pid=$!
pids+=("$agent_pid")
wait_for "grep -q registered '$work/agent.out'" || fail "the agent did not register"
ctl pin-request "$anna" >/dev/null || fail "kolvo-sim did not ask for a PIN"
expect_sim "PIN for $anna: paired"
grep -q "answered $anna" "$work/agent.out" || fail "the agent did not answer"
ui count dialog "Bluetooth: PIN eingeben" -- 0

# The agent leaves the bus: the next request opens the window's dialog again.
kill "$agent_pid"
wait "$agent_pid" 2>/dev/null || true
wait_for "[ \"\$(busctl --user get-property de.vornik.Vornik1 /de/vornik/Vornik1 \
  de.vornik.Vornik1.Manager AgentRegistered)\" = 'b false' ]" || fail "the agent stayed registered"
ctl pin-request "$anna" >/dev/null || fail "kolvo-sim did not ask for a PIN"
ui wait dialog "Bluetooth: PIN eingeben"
ui click dialog "Bluetooth: PIN eingeben" "push button" Abbrechen
ui gone dialog "Bluetooth: PIN eingeben"

# The uninstall through the bus asks first; confirmed, the row goes.
asked=$(bus call /de/vornik/Vornik1/port/COM5 de.vornik.Vornik1.Port Uninstall 'a{sv}' "{}") &&
  fail "an unconfirmed uninstall went through"
case "$asked" in
  "de.vornik.Vornik1.Error.Question: Sind Sie sicher"*) ;;
  *) fail "the unconfirmed uninstall answered: $asked" ;;
esac
ui row "${remote[@]}" -- COM5 "Serial Port" "Notebook Anna"
bus call /de/vornik/Vornik1/port/COM5 de.vornik.Vornik1.Port Uninstall 'a{sv}' \
  "{'Confirm': <true>}" >/dev/null || fail "the confirmed uninstall failed"
ui no-row "${remote[@]}" -- COM5 "Serial Port" "Notebook Anna"
ui count alert ".*" -- 0
echo "the window follows the bus"
