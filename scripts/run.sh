#!/usr/bin/env bash
# Installs what is missing, builds, and starts vornik on the simulated adapter kolvo-sim.
# Extra arguments go to kolvo-sim (for example --scenario FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release
bin=build/release
sim=$bin/sim/kolvo-sim
app=$bin/src/app/vornik

if [ ! -x "$sim" ] || [ ! -x "$app" ]; then
  echo "Built what there is so far; the program or the simulator is not part of the build yet:"
  [ -x "$sim" ] || echo "  missing: kolvo-sim"
  [ -x "$app" ] || echo "  missing: vornik"
  exit 0
fi

export VORNIK_ROOT=${VORNIK_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/vornik}
mkdir -p "$VORNIK_ROOT"
"$sim" --root "$VORNIK_ROOT" "$@" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null' EXIT
for _ in $(seq 100); do
  [ -e "$VORNIK_ROOT/devices/COM99" ] && break
  sleep 0.05
done
"$app"
