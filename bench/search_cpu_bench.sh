#!/usr/bin/env bash
# The CPU time vornik uses over MEASURE_SECONDS (default 60) of continuous search cycles with 200
# devices in range, on the simulated adapter, on a virtual display with a tray host of its own
# and a fresh root. The pause between searches is the shortest the settings allow (5 s); the
# simulator runs ten times as fast as real time, so that the first cycle (names and service
# queries of all 200 devices) is over quickly; the measurement starts once every device shows
# with its name and service. Goal: under 1 % of one core.
# Run by hand: bench/search_cpu_bench.sh [MEASURE_SECONDS] [BUILD_DIR]
set -euo pipefail

measure_seconds=${1:-60}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$repo/build/release}
vornik=$build/src/app/vornik
sim=$build/sim/kolvo-sim
reg=$build/tools/vornik_reg/vornik-reg
for program in "$vornik" "$sim" "$reg"; do
  [ -x "$program" ] || { echo "missing $program: build first" >&2; exit 1; }
done

# Reports of a failed step go to the temporary folder.
shot_dir=${TMPDIR:-/tmp}
# shellcheck source=../tests/e2e/e2e_session.sh
source "$repo/tests/e2e/e2e_session.sh"
start_session bench

devices=200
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

"$reg" add 'HKCU\Software\Teglar\Vornik\Settings\Inquiry' /v Pause /d 5 /f >/dev/null
start_sim --time-scale 10 --trace "$work/trace.txt"
start_vornik

# What the device tree shows, read as a screen reader reads it: every device with its name and
# its service. The window shows the tree for that, and goes back to the tray for the measurement.
lines() {
  local count
  count=$(/usr/bin/python3 "$here/ui.py" rows frame Vornik tree "Baumansicht Bluetooth Umgebung" \
    2>/dev/null | grep -c "$1" || true)
  echo "${count:-0}"
}
all_known() { [ "$(lines '^Telefon ')" -eq "$devices" ] && [ "$(lines '^COM$')" -eq "$devices" ]; }
show_window
wait_for all_known 300 || fail "not every device showed with its name and service"
hide_window

cpu_ticks() { awk '{print $14 + $15}' "/proc/$vornik_pid/stat"; }
ticks_per_second=$(getconf CLK_TCK)
inquiries() { grep -c '^> 00 04 00 09 04 01' "$work/trace.txt" 2>/dev/null || true; }
before=$(cpu_ticks)
inquiries_before=$(inquiries)
sleep "$measure_seconds"
after=$(cpu_ticks)
inquiries_after=$(inquiries)
show_window
all_known || fail "devices were lost during the measurement"

awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$measure_seconds" -v n="$devices" \
  'BEGIN {printf "CPU time of %d s of search cycles with %d devices: %.1f ms (%.2f %% of one core)\n",
          s, n, t * 1000 / hz, t * 100 / hz / s}'
echo "inquiries meanwhile: $((inquiries_after - inquiries_before))"
