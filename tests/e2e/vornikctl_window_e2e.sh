#!/usr/bin/env bash
# vornikctl against vornik with its window: what the commands change shows in the window, read as
# a screen reader reads it (ui.py):
# - install puts the port on "Fremde Dienste" without any dialog;
# - while vornikctl agent runs, a PIN request opens no dialog and the PIN typed to the agent
#   pairs the device; the pairing shows on "Gekoppelte Geräte", and unpair removes it there;
# - uninstall without --yes and without a terminal answers the program's question no and keeps
#   the row; with --yes the row goes.
#
# Usage: vornikctl_window_e2e.sh VORNIK KOLVO_SIM VORNIK_REG VORNIKCTL SHOT_DIR
set -euo pipefail

vornik=$1
sim=$2
reg=$3
vornikctl_program=$4
shot_dir=$5

# shellcheck source=e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
start_session vornikctl-window

# Runs vornikctl with the arguments, bounded in time and without a terminal; sets `status`,
# output in $work/ctl.out and $work/ctl.err.
vornikctl() {
  status=0
  timeout "$(patience 120)" "$vornikctl_program" "$@" </dev/null >"$work/ctl.out" 2>"$work/ctl.err" || status=$?
}
expect_status() {
  [ "$status" -eq "$1" ] || fail "vornikctl $2 ended with $status, not $1: $(cat "$work/ctl.err")"
}

anna=00-10-DC-E9-6F-03
cat >"$work/scenario.json" <<JSON
{
  "adapter": {"address": "00-1B-DC-0F-4E-27", "name": "Kolvo Testkarte"},
  "devices": [
    {"address": "$anna", "class": "0x12010C", "name": "Notebook Anna", "pin": "4711",
     "sdp": {"services": [
       {"uuid": "0x1101", "type": "rfcomm", "scn": 3, "name": "Serial Port"}]}}
  ]
}
JSON
start_sim
start_vornik
wait_for "'$vornikctl_program' services $anna 2>/dev/null | grep -q 'Serial Port'" 60 ||
  fail "vornikctl never listed the serial port of Notebook Anna"

show_window
ui click frame Vornik "page tab" "Fremde Dienste"
remote=(frame Vornik table "Fremde Dienste")

vornikctl install "$anna" "Serial Port" --port COM5
expect_status 0 install
ui row "${remote[@]}" -- COM5 "Serial Port" "Notebook Anna"
ui count dialog ".*" -- 0

# The agent answers the PIN request from its input; the window opens no dialog for it.
mkfifo "$work/pin"
"$vornikctl_program" agent <"$work/pin" >"$work/agent.out" 2>"$work/agent.err" &
agent_pid=$!
pids+=("$agent_pid")
exec 3>"$work/pin"
wait_for "grep -q 'beantwortet jetzt' '$work/agent.err'" || fail "the agent did not register"
ctl pin-request "$anna" >/dev/null || fail "kolvo-sim did not ask for a PIN"
wait_for "grep -qF 'Notebook Anna möchte mit Ihnen eine PIN austauschen.' '$work/agent.out'" ||
  fail "the agent did not show the PIN request"
ui count dialog "Bluetooth: PIN eingeben" -- 0
echo 4711 >&3
expect_sim "PIN for $anna: paired"
exec 3>&-
wait_for "! kill -0 $agent_pid 2>/dev/null" || fail "the agent did not end with its input"

# The pairing on its page, and unpair removes it there.
ui click frame Vornik "page tab" "Gekoppelte Geräte"
paired=(frame Vornik table "Gekoppelte Geräte")
ui row "${paired[@]}" -- ".*" "$anna"
vornikctl unpair "$anna"
expect_status 0 unpair
ui no-row "${paired[@]}" -- ".*" "$anna"
expect_sim "paired: $anna (deleted)"

# Without a terminal the program's question is answered no: the row stays; --yes removes it.
ui click frame Vornik "page tab" "Fremde Dienste"
vornikctl uninstall COM5
expect_status 1 "uninstall without --yes"
grep -q 'Sind Sie sicher' "$work/ctl.err" || fail "uninstall did not tell the program's question"
ui row "${remote[@]}" -- COM5 "Serial Port" "Notebook Anna"
vornikctl uninstall COM5 --yes
expect_status 0 "uninstall --yes"
ui no-row "${remote[@]}" -- COM5 "Serial Port" "Notebook Anna"
ui count alert ".*" -- 0
echo "the window follows vornikctl"
