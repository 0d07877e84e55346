#!/usr/bin/env bash
# vornik's command line on a machine without a display: --help and --version answer and end with
# code 0; a start without a display says so in one line and ends with code 1 (no abort, no core
# dump), whether no display is named or the named one is not there.
#
# Usage: vornik_command_line.sh VORNIK EXPECTED_VERSION
set -euo pipefail

vornik=$1
expected_version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vornik-cli-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  for log in "$work"/*.out "$work"/*.err; do
    [ -f "$log" ] || continue
    echo "--- $(basename "$log"):" >&2
    cat "$log" >&2
  done
  exit 1
}

# Runs vornik with the arguments in a headless environment; sets `status`.
headless() {
  local name=$1
  shift
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM VORNIK_ROOT="$work/root" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" || status=$?
}

headless version "$vornik" --version
[ "$status" -eq 0 ] || fail "--version ended with $status"
[ "$(cat "$work/version.out")" = "vornik $expected_version" ] || fail "--version printed something else"

headless help "$vornik" --help
[ "$status" -eq 0 ] || fail "--help ended with $status"
grep -q '^usage: vornik ' "$work/help.out" || fail "--help printed no usage"

headless nodisplay "$vornik"
[ "$status" -eq 1 ] || fail "a start without a display ended with $status"
[ "$(wc -l <"$work/nodisplay.err")" -eq 1 ] || fail "a start without a display said more than one line"
grep -q 'no display' "$work/nodisplay.err" || fail "a start without a display did not say so"

headless deaddisplay env DISPLAY=:31999 "$vornik"
[ "$status" -eq 1 ] || fail "a start on a display that is not there ended with $status"
[ "$(wc -l <"$work/deaddisplay.err")" -eq 1 ] || fail "a start on a missing display said more than one line"
[ ! -e "$work/root" ] || fail "a start without a display made the root directory"

echo "vornik command line: all checks passed"
