#!/usr/bin/env bash
# End-to-end test of vornik on the simulated adapter, on a virtual X display with a tray host:
# - the Info page shows the adapter's address, name, module revision and firmware version;
# - a second vornik ends with code 0 and makes the first one show its window;
# - a driver text message opens one notification box, an equal second one opens none;
# - screenshots of every page and dialog go to SHOT_DIR;
# - SIGTERM stores the window layout and "Version".
#
# What vornik shows is read through its automation seam ($VORNIK_AUTOMATION_DIR: a state file
# rewritten whenever the main window's models change, and a command file for screenshots and
# dialogs); the stored values through vornik-reg.
#
# Usage: vornik_e2e.sh VORNIK KOLVO_SIM VORNIK_REG SHOT_DIR EXPECTED_VERSION
set -euo pipefail

vornik=$1
sim=$2
reg=$3
shot_dir=$4
expected_version=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/vornik-e2e-XXXXXX")
root=$work/root
auto=$work/automation
mkdir -p "$root" "$auto" "$shot_dir"
pids=()
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=virtual_desktop.sh
source "$here/virtual_desktop.sh"
# shellcheck source=automation.sh
source "$here/automation.sh"

trap 'end_started "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  report_state
  exit 1
}

start_virtual_desktop "$work"

cat >"$work/scenario.json" <<'EOF'
{
  "adapter": {
    "address": "00-1B-DC-0F-4E-27",
    "name": "Kolvo Testkarte",
    "revision": "Kolvo HCI 1.1\r\nBuild 77",
    "firmware": "2.3.4",
    "features": "FF FF 0F 00 08 08 00 00",
    "class": "0x02010C"
  },
  "devices": []
}
EOF

export VORNIK_ROOT=$root
export VORNIK_WINDOWS=2000
# Sanitizer builds: the system's libraries leak a little of their own.
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$sim" --root "$root" --scenario "$work/scenario.json" >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for "[ -e '$root/devices/COM99' ]" || fail "kolvo-sim did not offer COM99"

export QT_QPA_PLATFORM=xcb
VORNIK_AUTOMATION_DIR=$auto "$vornik" >"$work/vornik.log" 2>&1 &
vornik_pid=$!
pids+=("$vornik_pid")

# The Info page shows what the adapter answered; the window stays in the tray.
expect_state "address=00-1B-DC-0F-4E-27"
expect_state "local_name=Kolvo Testkarte"
expect_state "revision=Kolvo HCI 1.1Build 77"
expect_state "firmware=2.3.4"
expect_state "version=Vornik v$expected_version"
has_state "visible=0" || fail "the main window showed at start"

# A second start shows the first one's window and ends with code 0.
second_status=0
timeout 20 "$vornik" >"$work/second.log" 2>&1 || second_status=$?
[ "$second_status" -eq 0 ] || fail "the second vornik ended with $second_status"
expect_state "visible=1"

# One box for a flood of equal reports; a report about another device of another kind opens
# the next one, so the equal report has surely been handled by then.
"$sim" --root "$root" ctl text-message 2 00-02-EE-51-C4-A1 >/dev/null
expect_state "boxes=1"
"$sim" --root "$root" ctl text-message 2 00-02-EE-51-C4-A1 >/dev/null
"$sim" --root "$root" ctl text-message 4 00-60-B0-3D-82-4E >/dev/null
expect_state "boxes=2"
[ "$(grep -c '^box=' "$auto/state.txt")" -eq 2 ] || fail "more than two boxes"
expect_state 'box=Die Funkverbindung zu dem Gerät\n    00-02-EE-51-C4-A1\nist zusammengebrochen.'
expect_state "box=Hardware Fehler: Die Bluetooth Hardware reagiert nicht mehr."

# Screenshots of the pages, the notification boxes and the exit question.
automate "screenshots $shot_dir"
automate "exit-question"
expect_state "dialogs=1"
automate "screenshots $shot_dir"
automate "dismiss"
expect_state "dialogs=0"
for page in 0 1 2 3 4 5 6; do
  [ -s "$shot_dir/main-page-$page.png" ] || fail "no screenshot of page $page"
done
for shot in notification-box-1 notification-box-2 message-box-1; do
  [ -s "$shot_dir/$shot.png" ] || fail "no screenshot $shot"
done

# The end of the session stores the layout and the version.
kill -TERM "$vornik_pid"
wait_for "! kill -0 $vornik_pid 2>/dev/null" || fail "vornik did not end on SIGTERM"
vornik_status=0
wait "$vornik_pid" || vornik_status=$?
[ "$vornik_status" -eq 0 ] || fail "vornik ended with $vornik_status on SIGTERM"
"$reg" query 'HKCU\Software\Teglar\Vornik' /v Version | grep -q "REG_SZ *$expected_version\$" ||
  fail "\"Version\" is not $expected_version"
"$reg" query 'HKCU\Software\Teglar\Vornik\MainWin' /v WinWidth | grep -q 'REG_SZ *[0-9]' ||
  fail "the main window's width was not stored"
"$reg" query 'HKCU\Software\Teglar\Vornik\SDPWin2' /v WinHeight | grep -q 'REG_SZ *237$' ||
  fail "the SDP window's height was not stored"
echo "vornik end-to-end: all checks passed; screenshots in $shot_dir"
