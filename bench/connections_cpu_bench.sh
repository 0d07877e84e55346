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
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${4:-$repo/build/release}
vornik=$build/src/app/vornik
sim=$build/sim/kolvo-sim
reg=$build/tools/vornik_reg/vornik-reg
probe=$build/tests/autostart/vornik_port_probe
for program in "$vornik" "$sim" "$reg" "$probe"; do
  [ -x "$program" ] || { echo "missing $program: build first" >&2; exit 1; }
done

# Reports of a failed step go to the temporary folder.
shot_dir=${TMPDIR:-/tmp}
# shellcheck source=../tests/e2e/e2e_session.sh
source "$repo/tests/e2e/e2e_session.sh"
start_session cpu-bench

phone=00-02-EE-51-C4-A1
cat >"$work/scenario.json" <<EOF_SCENARIO
{"adapter": {"system_ports": ["COM1", "COM2"]},
 "devices": [{"address": "$phone", "name": "Nokia 6310i"}]}
EOF_SCENARIO

# A box left open keeps vornik from ending on SIGTERM: it gets a bounded time.
stop_both() {
  kill "$vornik_pid" "$sim_pid"
  wait_for "! kill -0 $vornik_pid 2>/dev/null" 10 || kill -KILL "$vornik_pid"
  wait "$vornik_pid" "$sim_pid" 2>/dev/null || true
}

# The first own service, made by the program, on COM3.
start_sim
start_vornik
show_window
ui click frame Vornik "page tab" "Eigene Dienste"
ui click frame Vornik "push button" Installieren
ui choose dialog "Eigener Dienst" "combo box" ".*" -- COM3
ui click dialog "Eigener Dienst" "push button" OK
ui row frame Vornik table "Eigene Dienste" -- COM3 "Serial Port"
# Without an application for the port the program may give a hint.
try_ui --timeout 5 click alert ".*" "push button" OK || true
stop_both

# Its record copied for COM4 … COM(ports + 2), each with the server channel that the program
# gives an own service on that port (COMn: n - 1). Copies that kept COM3's channel would all
# offer one channel, and the driver would hand a connection to whichever of them it lists first.
records='HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Kolvo\Devices\COMM'
"$reg" export "$records\\2" "$work/template.reg" /y >/dev/null
iconv -f UTF-16 -t UTF-8 "$work/template.reg" | tr -d '\r' | tail -n +2 >"$work/template.txt"
grep -qx '"SCN"=hex:02' "$work/template.txt" || fail "COM3's record has no server channel 2"
{
  echo "Windows Registry Editor Version 5.00"
  for ((n = 4; n < ports + 3; n++)); do
    sed -e "s/\\\\COMM\\\\2]/\\\\COMM\\\\$((n - 1))]/" -e "s/COM3/COM$n/g" \
      -e "s/^\"SCN\"=hex:02\$/\"SCN\"=hex:$(printf %02x $((n - 1)))/" "$work/template.txt"
  done
} | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16 >"$work/copies.reg"
"$reg" import "$work/copies.reg" >/dev/null || fail "the copies could not be imported"

# The measured run: every port held open by an echoing application, connected, data flowing. The
# window shows the connections, then goes back to the tray for the measurement.
start_sim
start_vornik
for ((n = 3; n < ports + 3; n++)); do
  "$probe" "$root/devices/COM$n" >/dev/null 2>&1 &
  pids+=($!)
done
for ((n = 3; n < ports + 3; n++)); do
  wait_for "$sim --root '$root' ctl connect $phone COM$n >/dev/null 2>&1" ||
    fail "COM$n could not be connected"
  "$sim" --root "$root" ctl traffic "COM$n" in "$rate" >/dev/null || fail "no traffic on COM$n"
done
connected_rows() {
  /usr/bin/python3 "$here/ui.py" rows frame Vornik table "Aktive Verbindungen" 2>/dev/null |
    grep -c $'\tVerbunden' || true
}
show_window
ui click frame Vornik "page tab" "Aktive Verbindungen"
wait_for "[ \$(connected_rows) -eq $ports ]" 60 || fail "vornik did not show $ports connected ports"
hide_window

# utime and stime, fields 14 and 15 of /proc/PID/stat (the name in field 2 has no blanks here).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$vornik_pid/stat" || fail "vornik has ended"; }
ticks_per_second=$(getconf CLK_TCK)
before=$(cpu_ticks)
sleep "$seconds"
after=$(cpu_ticks)
show_window
rows=$(connected_rows)
[ "$rows" -eq "$ports" ] || fail "only $rows of $ports ports were shown connected after the measurement"
awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" -v p="$ports" -v r="$rows" \
  'BEGIN {printf "vornik with %d ports open (%d shown connected), %d s: CPU %.1f ms = %.2f %% of one core\n",
          p, r, s, t * 1000 / hz, t * 100 / hz / s}'
