# Sourced by the end-to-end scripts that drive vornik through its automation seam
# ($VORNIK_AUTOMATION_DIR). The caller sets `auto` (that folder) and `work` (the folder of the
# logs), defines `fail MESSAGE`, and sources virtual_desktop.sh first (wait_for).

# The state line NAME=VALUE is there exactly.
has_state() { grep -qxF -- "$1" "$auto/state.txt" 2>/dev/null; }
expect_state() { wait_for "has_state $(printf '%q' "$1")" || fail "vornik never showed: $1"; }

# Carries out one automation command and waits until vornik has done it.
command_count=0
automate() {
  command_count=$((command_count + 1))
  echo "$1" >"$auto/command.new"
  mv "$auto/command.new" "$auto/command"
  expect_state "commands=$command_count"
}

# For a failure: vornik's state and the end of every log.
report_state() {
  if [ -f "$auto/state.txt" ]; then
    echo "--- vornik's state:" >&2
    cat "$auto/state.txt" >&2
  fi
  local log
  for log in "$work"/*.log; do
    [ -f "$log" ] || continue
    echo "--- $(basename "$log"):" >&2
    tail -n 20 "$log" >&2
  done
}
