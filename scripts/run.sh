#!/usr/bin/env bash
# Installs what is missing, builds, and starts vornik on the simulated adapter kolvo-sim, or with
# --bluez on the machine's real adapter through kolvo-bluez and the system's Bluetooth daemon.
# Extra arguments go to the driver program (kolvo-sim --scenario FILE, kolvo-bluez --adapter hci1).
# The simulator ends with vornik; kolvo-bluez, which ends vornik with an adapter that goes and
# starts it again when the adapter comes back, runs until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release
bin=build/release
driver=$bin/sim/kolvo-sim
app=$bin/src/app/vornik
driver_args=()
if [ "${1:-}" = --bluez ]; then
  shift
  driver=$bin/bluez/kolvo-bluez
  driver_args=(--program "$PWD/$app")
fi

if [ ! -x "$driver" ] || [ ! -x "$app" ]; then
  echo "Built what there is so far; the program or the driver is not part of the build yet:"
  [ -x "$driver" ] || echo "  missing: $(basename "$driver")"
  [ -x "$app" ] || echo "  missing: vornik"
  exit 0
fi

export VORNIK_ROOT=${VORNIK_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/vornik}
mkdir -p "$VORNIK_ROOT"
"$driver" --root "$VORNIK_ROOT" "${driver_args[@]}" "$@" &
driver_pid=$!
trap 'kill "$driver_pid" 2>/dev/null; wait "$driver_pid" 2>/dev/null' EXIT
# The driver marks its service running once its devices stand; one that cannot start has said
# why and ended.
service="$VORNIK_ROOT/run/services/kolvo"
for _ in $(seq 100); do
  [ "$(cat "$service" 2>/dev/null)" = running ] && break
  if ! kill -0 "$driver_pid" 2>/dev/null; then
    wait "$driver_pid" || exit
    exit 1
  fi
  sleep 0.05
done

# vornik starts in the tray. Once it listens for its show event, a second start shows its main
# window and ends at once, as it does for a user.
"$app" &
app_pid=$!
trap 'kill "$app_pid" "$driver_pid" 2>/dev/null; wait "$app_pid" "$driver_pid" 2>/dev/null' EXIT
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
if [ ${#driver_args[@]} -gt 0 ]; then
  wait "$driver_pid"
else
  wait "$app_pid"
fi
