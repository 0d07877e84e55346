# Sourced by scripts that run vornik on a desktop of their own: a virtual X display with a tray
# host on it, and if asked the accessibility bus that screen readers and ui.py use. The caller
# keeps the array `pids` of processes to end and a function `fail MESSAGE`.

# $1 seconds of a release build in the build being tested: sanitizer builds run manifold slower,
# and the test set-up says how much in VORNIK_TEST_SLOWDOWN.
patience() { echo $(( $1 * ${VORNIK_TEST_SLOWDOWN:-1} )); }

# Waits up to $2 seconds of a release build (default 20) for the command $1 to succeed.
wait_for() {
  local tries=$(( $(patience "${2:-20}") * 20 ))
  while [ "$tries" -gt 0 ]; do
    if eval "$1"; then return 0; fi
    sleep 0.05
    tries=$((tries - 1))
  done
  return 1
}

# Exports the places where the desktop's programs (the buses, the tray host's toolkit settings,
# caches) keep their sockets and files: folders below $1, so that a session writes nothing into
# the home folder or beside other runs in /tmp, and leaves nothing behind when its folder goes.
keep_desktop_files_in() {
  export XDG_RUNTIME_DIR=$1/runtime XDG_CACHE_HOME=$1/cache XDG_CONFIG_HOME=$1/config
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}

# Starts Xvfb and trayer with their logs in $1 and exports DISPLAY. Xvfb picks a free display
# number itself (-displayfd), so that runs in parallel never share one; -noreset keeps it from
# regenerating whenever a probe that was its last client leaves. A trayer that could not open the
# display in a loaded machine's start-up race is started again.
start_virtual_desktop() {
  local logs=$1
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$logs/display" \
    >"$logs/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for "[ -s '$logs/display' ]" || fail "Xvfb did not start"
  local display=:$(head -n 1 "$logs/display") attempt trayer
  for attempt in 1 2 3; do
    DISPLAY=$display trayer --edge bottom --align right --widthtype pixel --width 120 \
      --height 24 >>"$logs/trayer.log" 2>&1 &
    trayer=$!
    pids+=($trayer)
    wait_for "DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q '\"panel\"' ||
      ! kill -0 $trayer 2>/dev/null" || break
    if kill -0 $trayer 2>/dev/null; then
      export DISPLAY=$display
      return 0
    fi
    sleep 0.2
  done
  fail "the tray host did not start: $(tail -n 3 "$logs/trayer.log")"
}

# Starts a private D-Bus session with its log in $1 and its socket in $XDG_RUNTIME_DIR (see
# keep_desktop_files_in), and on it the accessibility bus (started by D-Bus itself, so that it
# ends with the session), and tells Qt to offer its accessibility tree although no screen reader
# runs. Needs DISPLAY. ui.py then reaches the programs started afterwards.
start_accessibility_bus() {
  local logs=$1
  dbus-daemon --session --nofork --nopidfile --address="unix:dir=$XDG_RUNTIME_DIR" \
    --print-address=3 3>"$logs/session-bus" \
    >"$logs/dbus.log" 2>&1 &
  pids+=($!)
  wait_for "[ -s '$logs/session-bus' ]" || fail "the D-Bus session did not start"
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$logs/session-bus")
  export DBUS_SESSION_BUS_ADDRESS
  wait_for "dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1" || fail "the accessibility bus did not start"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# Ends every process in `pids`, the last started first (the display goes last), then removes the
# work folder $1.
end_started() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$1"
}
