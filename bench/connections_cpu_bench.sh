#!/usr/bin/env bash
# CPU time of vornik while PORTS (default 60) own-service ports are open on the simulated adapter,
# each connected to a remote device that sends RATE bytes a second (default 1000), which the
# application on the port echoes: the active connections then refresh PORTS rows a second and the
# tray animates. Prints the CPU time over SECONDS (default 60) and its share of one core.
#
# The port records are made once by the program itself (one own service through its dialog), then
# copied for the other ports with vornik-reg before the measured run starts.
# Run by hand: bench/connections_cpu_bench.sh [SECONDS] [PORTS] [RATE] [BUILD_DIR]
set -euo pipefail

seconds=${1:-60}
ports=${2:-60}
rate=${3:-1000}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${4:-$here/build/release}
vornik=$build/src/app/vornik
sim=$build/sim/kolvo-sim
reg=$build/tools/vornik_reg/vornik-reg
probe=$build/tests/autostart/vornik_port_probe
for program in "$vornik" "$sim" "$reg" "$probe"; do
  [ -x "$program" ] || { echo "missing $program: build first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vornik-cpu-bench-XXXXXX")
root=$work/root
auto=$work/automation
mkdir -p "$root" "$auto"
pids=()
# shellcheck source=../tests/e2e/virtual_desktop.sh
source "$here/tests/e2e/virtual_desktop.sh"
# shellcheck source=../tests/e2e/automation_state.sh
source "$here/tests/e2e/automation_state.sh"
trap 'end_started "$work"' EXIT

start_virtual_desktop "$work"
phone=00-02-EE-51-C4-A1
cat >"$work/scenario.json" <<EOF_SCENARIO
{"adapter": {"system_ports": ["COM1", "COM2"]},
 "devices": [{"address": "$phone", "name": "Nokia 6310i"}]}
EOF_SCENARIO
export VORNIK_ROOT=$root VORNIK_WINDOWS=2000 QT_QPA_PLATFORM=xcb

start_both() {
  "$sim" --root "$root" --scenario "$work/scenario.json" >>"$work/sim.log" 2>&1 &
  sim_pid=$!
  pids+=("$sim_pid")
  wait_for "[ -e '$root/devices/COM99' ]" || fail "kolvo-sim did not offer COM99"
  VORNIK_AUTOMATION_DIR=$auto "$vornik" >>"$work/vornik.log" 2>&1 &
  vornik_pid=$!
  pids+=("$vornik_pid")
  wait_for "grep -q '^address=.' '$auto/state.txt' 2>/dev/null" || fail "vornik did not start"
}
stop_both() {
  kill "$vornik_pid" "$sim_pid"
  wait "$vornik_pid" "$sim_pid" 2>/dev/null || true
  rm -f "$auto/state.txt"
  command_count=0
}

# The first own service, made by the program, on COM3.
start_both
automate "click MainWin BInstallOwn"
expect_state "window=AskOwnWin"
automate "choose AskOwnWin CBCOM COM3"
automate "click AskOwnWin BOK"
expect_state "own=COM3|Serial Port"
automate "dismiss"
stop_both

# Its record copied for COM4 … COM(ports + 2).
records='HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Kolvo\Devices\COMM'
"$reg" export "$records\\2" "$work/template.reg" /y >/dev/null
iconv -f UTF-16 -t UTF-8 "$work/template.reg" | tr -d '\r' | tail -n +2 >"$work/template.txt"
{
  echo "Windows Registry Editor Version 5.00"
  for ((n = 4; n < ports + 3; n++)); do
    sed -e "s/\\\\COMM\\\\2]/\\\\COMM\\\\$((n - 1))]/" -e "s/COM3/COM$n/g" "$work/template.txt"
  done
} | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16 >"$work/copies.reg"
"$reg" import "$work/copies.reg" >/dev/null || fail "the copies could not be imported"

# The measured run: every port held open by an echoing application, connected, data flowing.
start_both
for ((n = 3; n < ports + 3; n++)); do
  "$probe" "$root/devices/COM$n" >/dev/null 2>&1 &
  pids+=($!)
done
for ((n = 3; n < ports + 3; n++)); do
  wait_for "$sim --root '$root' ctl connect $phone COM$n >/dev/null 2>&1" ||
    fail "COM$n could not be connected"
  "$sim" --root "$root" ctl traffic "COM$n" in "$rate" >/dev/null || fail "no traffic on COM$n"
done
wait_for "[ \$(grep -c '^connection=.*|Verbunden' '$auto/state.txt') -eq $ports ]" 60 ||
  fail "vornik did not show $ports connected ports"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$vornik_pid/stat"; }
ticks_per_second=$(getconf CLK_TCK)
before=$(cpu_ticks)
sleep "$seconds"
after=$(cpu_ticks)
rows=$(grep -c '^connection=.*|Verbunden' "$auto/state.txt")
awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" -v p="$ports" -v r="$rows" \
  'BEGIN {printf "vornik with %d ports open (%d shown connected), %d s: CPU %.1f ms = %.2f %% of one core\n",
          p, r, s, t * 1000 / hz, t * 100 / hz / s}'
