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
  [ -S "$VORNIK_ROOT/devices/kolvo-sim.ctl" ] && break
  sleep 0.05
done

# vornik starts in the tray. Once it listens for its show event, a second start shows its main
# window and ends at once, as it does for a user.
"$app" &
app_pid=$!
trap 'kill "$app_pid" "$sim_pid" 2>/dev/null; wait "$app_pid" "$sim_pid" 2>/dev/null' EXIT
show_event="$VORNIK_ROOT/run/Vornik Show Event"
listening() {
  python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK))' "$1" 2>/dev/null
}
for _ in $(seq 200); do
  if listening "$show_event"; then
    "$app"
    break
  fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.05
done
wait "$app_pid"
