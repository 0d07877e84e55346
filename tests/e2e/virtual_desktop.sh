# Sourced by scripts that run vornik on a desktop of their own: a virtual X display on a free
# number with a tray host on it. The caller keeps the array `pids` of processes to end and a
# function `fail MESSAGE`.

# Waits up to $2 seconds (default 20) for the command $1 to succeed.
wait_for() {
  local tries=$(( ${2:-20} * 20 ))
  while [ "$tries" -gt 0 ]; do
    if eval "$1"; then return 0; fi
    sleep 0.05
    tries=$((tries - 1))
  done
  return 1
}

# Starts Xvfb and trayer with their logs in $1 and exports DISPLAY.
start_virtual_desktop() {
  local logs=$1 display= n
  for n in $(seq 91 160); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      display=:$n
      break
    fi
  done
  [ -n "$display" ] || fail "no free X display"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for "xdpyinfo -display $display >/dev/null 2>&1" || fail "Xvfb did not start"
  DISPLAY=$display trayer --edge bottom --align right --widthtype pixel --width 120 \
    --height 24 >"$logs/trayer.log" 2>&1 &
  pids+=($!)
  wait_for "DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q '\"panel\"'" ||
    fail "the tray host did not start"
  export DISPLAY=$display
}
