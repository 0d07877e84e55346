#!/usr/bin/env bash
# Start-up figures of vornik on the simulated adapter, on a virtual display with a tray host of
# its own and a fresh root:
# - the time from the start of the process to the channel being open (the first message the
#   program writes on COM99, as kolvo-sim's trace shows it);
# - the resident memory once the start-up has sent its last message (search finished);
# - the CPU time the idle program then uses in IDLE_SECONDS (default 60).
# Run by hand: bench/startup_bench.sh [IDLE_SECONDS] [BUILD_DIR]  (BUILD_DIR default build/release)
set -euo pipefail

idle_seconds=${1:-60}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$here/build/release}
vornik=$build/src/app/vornik
sim=$build/sim/kolvo-sim
for program in "$vornik" "$sim"; do
  [ -x "$program" ] || { echo "missing $program: build first (scripts/build.sh)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vornik-bench-XXXXXX")
root=$work/root
mkdir -p "$root"
pids=()
# shellcheck source=../tests/e2e/virtual_desktop.sh
source "$here/tests/e2e/virtual_desktop.sh"

trap 'end_started "$work"' EXIT
fail() {
  echo "startup_bench: $*" >&2
  exit 1
}

start_virtual_desktop "$work"
export VORNIK_ROOT=$root QT_QPA_PLATFORM=xcb
"$sim" --root "$root" --trace "$work/trace.txt" >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for "[ -e '$root/devices/COM99' ]" || fail "kolvo-sim did not offer COM99"

now_ns() { date +%s%N; }
started=$(now_ns)
"$vornik" >"$work/vornik.log" 2>&1 &
vornik_pid=$!
pids+=("$vornik_pid")

# The channel is open once the program's first message reaches the driver.
opened=
for _ in $(seq 20000); do
  if grep -q '^> ' "$work/trace.txt" 2>/dev/null; then
    opened=$(now_ns)
    break
  fi
  sleep 0.001
done
[ -n "$opened" ] || fail "the channel did not open"

wait_for "'$sim' --root '$root' ctl state | grep -q 'searches finished: [1-9]'" ||
  fail "the start-up did not finish"
rss_kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$vornik_pid/status")

# utime and stime, fields 14 and 15 of /proc/PID/stat (the name in field 2 has no blanks here).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$vornik_pid/stat"; }
ticks_per_second=$(getconf CLK_TCK)
before=$(cpu_ticks)
sleep "$idle_seconds"
after=$(cpu_ticks)

awk -v ns=$((opened - started)) 'BEGIN {printf "start to channel open:   %8.1f ms\n", ns / 1e6}'
awk -v kib="$rss_kib" 'BEGIN {printf "resident after start-up: %8.1f MiB\n", kib / 1024}'
awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$idle_seconds" \
  'BEGIN {printf "CPU time idle %4d s:    %8.1f ms\n", s, t * 1000 / hz}'
