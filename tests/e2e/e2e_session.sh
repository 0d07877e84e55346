# Sourced by the end-to-end scripts: one session of vornik on kolvo-sim (or kolvo-bluez), on a
# desktop of its own (virtual X display, tray host, accessibility bus), driven as a user with a
# screen reader drives it (ui.py). The caller sets `vornik`, `sim` (or `bluez`), `reg` (the
# programs) and `shot_dir` (screenshots and failure reports) first, then calls start_session NAME,
# writes its scenario to "$work/scenario.json" and calls start_sim and start_vornik; with
# kolvo-bluez it starts its Bluetooth daemon and calls start_bluez instead of start_sim.
#
# After start_session: `work` (the session's folder, removed at the end), `root` (the programs'
# file-system root), `here` (this folder); VORNIK_ROOT, VORNIK_WINDOWS, DISPLAY, the D-Bus session,
# QT_QPA_PLATFORM and the XDG folders (all below `work`) are exported.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=virtual_desktop.sh
source "$here/virtual_desktop.sh"

pids=()
vornik_pid=
# Extra clean-up of a script (processes that vornik started, for example), run first at the end.
session_cleanup=:

# Ends the script with MESSAGE and the tails of the logs.
fail() {
  echo "FAILED: $*" >&2
  local log
  for log in "$work"/*.log; do
    [ -f "$log" ] || continue
    echo "--- $(basename "$log"):" >&2
    tail -n 20 "$log" >&2
  done
  exit 1
}

# One step through the accessibility interface; on failure ui.py has said what it looked for and
# left the accessible tree and a screenshot in SHOT_DIR.
ui() { /usr/bin/python3 "$here/ui.py" --failures "$shot_dir" "$@" || fail "ui.py $*"; }

# A step that may fail without failing the test (a try of several); its reports go to the work
# folder.
try_ui() { /usr/bin/python3 "$here/ui.py" --failures "$work" "$@" >/dev/null 2>&1; }

# One verb to the simulator, and one registry command, each bounded in time.
ctl() { timeout "$(patience 30)" "$sim" --root "$root" ctl "$@"; }
reg() { timeout "$(patience 30)" "$reg" "$@"; }
sim_has() { ctl state 2>/dev/null | grep -qF -- "$1"; }
expect_sim() { wait_for "sim_has $(printf '%q' "$1")" "${2:-}" || fail "kolvo-sim never reported: $1"; }

# vornik ends within a bounded time at the end of the session, even with a modal box open.
end_session() {
  "$session_cleanup"
  if [ -n "$vornik_pid" ] && kill -0 "$vornik_pid" 2>/dev/null; then
    kill -TERM "$vornik_pid" 2>/dev/null || true
    wait_for "! kill -0 $vornik_pid 2>/dev/null" 5 || kill -KILL "$vornik_pid" 2>/dev/null || true
  fi
  end_started "$work"
}

# The work folder, the desktop and the accessibility bus; NAME names the work folder.
start_session() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/vornik-$1-XXXXXX")
  root=$work/root
  automation_dir=$work/automation
  mkdir -p "$root" "$automation_dir" "$shot_dir"
  trap end_session EXIT
  keep_desktop_files_in "$work"
  start_virtual_desktop "$work"
  start_accessibility_bus "$work"
  export VORNIK_ROOT=$root
  export VORNIK_WINDOWS=2000
  export QT_QPA_PLATFORM=xcb
}

# kolvo-sim (sim_pid) on "$work/scenario.json" with the extra ARGS, until it offers COM99.
start_sim() {
  "$sim" --root "$root" --scenario "$work/scenario.json" "$@" >>"$work/sim.log" 2>&1 &
  sim_pid=$!
  pids+=("$sim_pid")
  wait_for "[ -e '$root/devices/COM99' ]" || fail "kolvo-sim did not offer COM99"
}

# kolvo-bluez (bluez_pid) with the extra ARGS, on the Bluetooth daemon of the system bus that
# DBUS_SYSTEM_BUS_ADDRESS names, until it offers COM99.
start_bluez() {
  "$bluez" --root "$root" "$@" >>"$work/bluez.log" 2>&1 &
  bluez_pid=$!
  pids+=("$bluez_pid")
  wait_for "[ -e '$root/devices/COM99' ]" || fail "kolvo-bluez did not offer COM99"
}

# Whether vornik holds COM99 open: one of its descriptors is the pseudo-terminal behind the link.
vornik_holds_com99() {
  local pty
  pty=$(readlink "$root/devices/COM99") || return 1
  ls -l "/proc/$vornik_pid/fd" 2>/dev/null | grep -q -- "-> $pty\$"
}

# vornik in the tray, with its automation seam for screenshots, until it has opened the driver's
# channel (its start-up has then passed the single-instance check that a second start talks to).
start_vornik() {
  VORNIK_AUTOMATION_DIR=$automation_dir "$vornik" >>"$work/vornik.log" 2>&1 &
  vornik_pid=$!
  pids+=("$vornik_pid")
  if [ -n "${bluez_pid:-}" ]; then
    wait_for vornik_holds_com99 || fail "vornik did not open COM99"
  else
    expect_sim "COM99: open"
  fi
}

# The main window goes back to the tray by its "OK".
hide_window() {
  ui click frame Vornik "push button" OK
  ui count frame Vornik -- 0
}

# A second start ends with code 0 and brings the running program's window up, active.
show_window() {
  local status=0
  timeout "$(patience 20)" "$vornik" >"$work/second.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "the second vornik ended with $status"
  ui state frame Vornik -- active
}

# Waits for vornik to end by itself and checks its exit code.
expect_end() {
  wait_for "! kill -0 $vornik_pid 2>/dev/null" || fail "vornik did not end ($1)"
  local status=0
  wait "$vornik_pid" || status=$?
  [ "$status" -eq 0 ] || fail "vornik ended with $status ($1)"
}

# The end of the desktop session: vornik ends with code 0.
stop_vornik() {
  kill -TERM "$vornik_pid"
  expect_end "on SIGTERM"
}

# What only the automation seam does (the screenshots of the program's windows and pages; see
# src/gui/automation.h): one command, carried out before this returns.
automation_count=0
automate() {
  automation_count=$((automation_count + 1))
  echo "$1" >"$automation_dir/command.new"
  mv "$automation_dir/command.new" "$automation_dir/command"
  wait_for "grep -qx 'commands=$automation_count' '$automation_dir/state.txt' 2>/dev/null" ||
    fail "vornik did not carry out: $1"
}
# The tray icon's animation (idle, connected or active) is $1, waiting up to $2 seconds.
expect_tray() {
  wait_for "grep -qx 'tray=$1' '$automation_dir/state.txt' 2>/dev/null" "${2:-}" ||
    fail "the tray icon never showed $1"
}
# The desktop's bottom right corner, where the tray host shows the icon, as the PNG file $1.
tray_shot() {
  import -window root -crop 160x40+864+728 +repage "$1" 2>/dev/null || fail "no screenshot of the tray"
}
