#!/usr/bin/env bash
# How long `vornikctl devices` takes with DEVICES (default 1000) devices known to the running
# program: vornik --headless on kolvo-sim, on a D-Bus session of its own, with a scenario of that
# many named devices with one service each. The simulator runs a hundred times as fast as real
# time, so that the first search (inquiry, names, service queries) is over quickly; the
# measurement starts once the program lists every device with its name. Prints the wall-clock
# time of RUNS (default 50) calls (fastest, median, slowest), the CPU time per call of vornikctl
# and of the program, and the machine's load meanwhile. Goal: under 100 ms.
# Run by hand: bench/vornikctl_devices_bench.sh [DEVICES] [RUNS] [BUILD_DIR]
set -euo pipefail

devices=${1:-1000}
runs=${2:-50}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${3:-$repo/build/release}
vornik=$build/src/app/vornik
sim=$build/sim/kolvo-sim
ctl=$build/tools/vornikctl/vornikctl
for program in "$vornik" "$sim" "$ctl"; do
  [ -x "$program" ] || { echo "missing $program: build first" >&2; exit 1; }
done

pids=()
# shellcheck source=../tests/e2e/virtual_desktop.sh
source "$repo/tests/e2e/virtual_desktop.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/vornikctl-bench-XXXXXX")
root=$work/root
mkdir -p "$root"
trap 'end_started "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  tail -n 20 "$work"/*.log >&2 || true
  exit 1
}

keep_desktop_files_in "$work"
export VORNIK_ROOT=$root
unset DISPLAY WAYLAND_DISPLAY
dbus-daemon --session --nofork --nopidfile --address="unix:dir=$XDG_RUNTIME_DIR" \
  --print-address=3 3>"$work/session-bus" >"$work/dbus.log" 2>&1 &
pids+=($!)
wait_for "[ -s '$work/session-bus' ]" || fail "the D-Bus session did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/session-bus")
export DBUS_SESSION_BUS_ADDRESS

{
  echo '{"adapter": {"address": "00-1B-DC-0F-4E-27", "name": "Kolvo"}, "devices": ['
  for ((i = 0; i < devices; i++)); do
    [ "$i" -gt 0 ] && echo ','
    printf '{"address": "00-0A-3A-00-%02X-%02X", "class": "0x5A0204", "name": "Telefon %d",' \
      $((i / 256)) $((i % 256)) "$i"
    printf ' "sdp": {"services": [{"uuid": "0x1101", "type": "rfcomm", "scn": 1, "name": "COM"}]}}'
  done
  echo ']}'
} >"$work/scenario.json"

"$sim" --root "$root" --scenario "$work/scenario.json" --time-scale 100 >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for "[ -e '$root/devices/COM99' ]" || fail "kolvo-sim did not offer COM99"
"$vornik" --headless </dev/null >"$work/vornik.log" 2>&1 &
vornik_pid=$!
pids+=("$vornik_pid")
wait_for "'$ctl' devices >/dev/null 2>&1" 30 || fail "vornik --headless did not answer on the bus"

named() { "$ctl" devices 2>/dev/null | grep -c ' Telefon ' || true; }
wait_for "[ \"\$(named)\" -eq $devices ]" 600 || fail "the program knows $(named) named devices, not $devices"

# The wall-clock time of each call, and the CPU time of all calls: vornikctl's (the children of the
# measuring shell) and the program's (its counters in /proc), which do not depend on how busy the
# machine is.
vornik_ticks() { awk '{print $14 + $15}' "/proc/$vornik_pid/stat"; }
ticks_before=$(vornik_ticks)
(
  for ((run = 0; run < runs; run++)); do
    start=$(date +%s%N)
    "$ctl" devices >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >>"$work/times"
  done
  times >"$work/cpu"
)
ticks_after=$(vornik_ticks)
sort -n "$work/times" | awk -v n="$devices" -v runs="$runs" '
  { t[NR] = $1 }
  END { printf "vornikctl devices with %d devices known, %d runs: fastest %.1f ms, median %.1f ms, slowest %.1f ms\n",
        n, runs, t[1] / 1000, t[int((NR + 1) / 2)] / 1000, t[NR] / 1000 }'
# The second line of `times`: user and system time of the children, as "0m1.234s 0m0.056s".
tail -n 1 "$work/cpu" | awk -v runs="$runs" -v ticks=$((ticks_after - ticks_before)) -v hz="$(getconf CLK_TCK)" '
  function seconds(text) { split(text, part, /[ms]/); return part[1] * 60 + part[2] }
  { printf "CPU time per call: vornikctl %.1f ms, vornik %.1f ms\n",
    (seconds($1) + seconds($2)) * 1000 / runs, ticks * 1000 / hz / runs }'
echo "load average meanwhile: $(cut -d' ' -f1-3 /proc/loadavg)"
