# Sourced by scripts that drive vornik through its automation seam ($VORNIK_AUTOMATION_DIR): the
# caller sets `auto` (that folder) and `work` (where the started programs write their *.log), and
# sources virtual_desktop.sh for wait_for.

# For a failure: vornik's last state and the tails of the logs.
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

# Ends the script with MESSAGE, vornik's last state and the tails of the logs.
fail() {
  echo "FAILED: $*" >&2
  report_state
  exit 1
}

# The state line NAME=VALUE is there exactly; expect_state waits up to $2 seconds (default 20).
has_state() { grep -qxF -- "$1" "$auto/state.txt" 2>/dev/null; }
expect_state() { wait_for "has_state $(printf '%q' "$1")" "${2:-20}" || fail "vornik never showed: $1"; }
# No state line is $1 exactly (any longer), waiting up to $2 seconds (default 20).
expect_no_state() {
  wait_for "! has_state $(printf '%q' "$1")" "${2:-20}" || fail "vornik kept showing: $1"
}
# A state line contains $1.
has_state_containing() { grep -qF -- "$1" "$auto/state.txt" 2>/dev/null; }
# A state line matches the extended regular expression $1.
has_state_matching() { grep -qxE -- "$1" "$auto/state.txt" 2>/dev/null; }
expect_state_matching() {
  wait_for "has_state_matching $(printf '%q' "$1")" "${2:-20}" ||
    fail "vornik never showed a line like: $1"
}
# The value of the first state line NAME=...
state_value() { sed -n "s/^$1=//p" "$auto/state.txt" | head -n 1; }

# Carries out one automation command and waits until vornik has done it.
command_count=0
automate() {
  command_count=$((command_count + 1))
  echo "$1" >"$auto/command.new"
  mv "$auto/command.new" "$auto/command"
  expect_state "commands=$command_count"
}
