#!/usr/bin/env bash
# End-to-end test of vornik on the simulated adapter, on a virtual X display with a tray host,
# driven as a user with a screen reader drives it (through AT-SPI, see ui.py):
# - the program starts in the tray; a second start ends with code 0 and brings the first one's
#   window up, active;
# - every page is reached by its tab name and shows its help line;
# - the Info page shows the adapter's address, name, module revision, firmware and version; a
#   changed local name is applied and reaches the driver;
# - a driver text message opens one notification box, an equal second one opens none;
# - every control of every window and page has a name a screen reader can speak;
# - the tray menu's "Beenden" asks first: "Nein" keeps the program, "Ja" ends it with code 0 and
#   stores the window layout and "Version"; the end of the session (SIGTERM) stores them too;
# - screenshots of every page and dialog go to SHOT_DIR (through the automation seam, the one
#   thing AT-SPI cannot do).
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
# shellcheck source=automation_state.sh
source "$here/automation_state.sh"

trap 'end_started "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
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

# Carries out one automation command and waits until vornik has done it.
command_count=0
automate() {
  command_count=$((command_count + 1))
  echo "$1" >"$auto/command.new"
  mv "$auto/command.new" "$auto/command"
  wait_for "grep -qx 'commands=$command_count' '$auto/state.txt' 2>/dev/null" || fail "vornik did not carry out: $1"
}

start_vornik() {
  VORNIK_AUTOMATION_DIR=$auto "$vornik" >"$work/vornik.log" 2>&1 &
  vornik_pid=$!
  pids+=("$vornik_pid")
}

# Waits for vornik to end by itself and checks its exit code.
expect_end() {
  wait_for "! kill -0 $vornik_pid 2>/dev/null" || fail "vornik did not end ($1)"
  local status=0
  wait "$vornik_pid" || status=$?
  [ "$status" -eq 0 ] || fail "vornik ended with $status ($1)"
}

expect_stored_layout() {
  "$reg" query 'HKCU\Software\Teglar\Vornik' /v Version | grep -q "REG_SZ *$expected_version\$" ||
    fail "\"Version\" is not $expected_version ($1)"
  "$reg" query 'HKCU\Software\Teglar\Vornik\MainWin' /v WinWidth | grep -q 'REG_SZ *[0-9]' ||
    fail "the main window's width was not stored ($1)"
  "$reg" query 'HKCU\Software\Teglar\Vornik\SDPWin2' /v WinHeight | grep -q 'REG_SZ *237$' ||
    fail "the SDP window's height was not stored ($1)"
}

start_virtual_desktop "$work"
start_accessibility_bus "$work"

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
start_vornik

# The program starts in the tray, with its window hidden, and runs its start-up.
wait_for "'$sim' --root '$root' ctl state | grep -q 'searches finished: [1-9]'" ||
  fail "the start-up did not reach the driver"
ui count frame Vornik -- 0

# A second start ends with code 0 and brings the first one's window up, active.
second_status=0
timeout "$(patience 20)" "$vornik" >"$work/second.log" 2>&1 || second_status=$?
[ "$second_status" -eq 0 ] || fail "the second vornik ended with $second_status"
ui state frame Vornik -- active

# Every page by its tab name, with its help line.
ui click frame Vornik "page tab" "Fremde Dienste"
ui wait frame Vornik label "Sie sehen eine Aufstellung aller installierten fremden Dienste\."
ui click frame Vornik "page tab" "Aktive Verbindungen"
ui wait frame Vornik label "Sie sehen eine Aufstellung aller lokal geöffneten Dienste\."
ui click frame Vornik "page tab" "Einstellungen"
ui wait frame Vornik "check box" "Hilfetexte anzeigen"
ui click frame Vornik "page tab" "Eigene Dienste"
ui wait frame Vornik "push button" "Installieren"
ui click frame Vornik "page tab" "Info"
ui wait frame Vornik label "Die Versionsnummern brauchen Sie für Rückfragen beim Support\."

# The Info page shows what the adapter answered.
ui expect frame Vornik text "lokale Bluetooth Adresse:" -- "00-1B-DC-0F-4E-27"
ui expect frame Vornik text "lokaler Name:" -- "Kolvo Testkarte"
ui expect frame Vornik text "Modul-Revision:" -- "Kolvo HCI 1.1Build 77"
ui expect frame Vornik text "Firmware-Version:" -- "2.3.4"
ui wait frame Vornik label "Vornik v$expected_version"

# A new local name: "Übernehmen" comes with the edit, applies it and goes again.
ui no-state frame Vornik "push button" "Übernehmen" -- enabled
ui type frame Vornik text "lokaler Name:" -- "Vornik Testplatz"
ui click frame Vornik "push button" "Übernehmen"
ui no-state frame Vornik "push button" "Übernehmen" -- enabled
wait_for "'$sim' --root '$root' ctl state | grep -qF 'adapter: 00-1B-DC-0F-4E-27 \"Vornik Testplatz\"'" ||
  fail "the new local name did not reach the driver"

# One box for a flood of equal reports; a report about another device of another kind opens
# the next one, so the equal report has surely been handled by then.
"$sim" --root "$root" ctl text-message 2 00-02-EE-51-C4-A1 >/dev/null
ui count "dialog|frame" "Bluetooth Fehler" -- 1
"$sim" --root "$root" ctl text-message 2 00-02-EE-51-C4-A1 >/dev/null
"$sim" --root "$root" ctl text-message 4 00-60-B0-3D-82-4E >/dev/null
ui wait "dialog|frame" "Bluetooth Fehler" label "Hardware Fehler: Die Bluetooth Hardware reagiert nicht mehr\."
ui wait "dialog|frame" "Bluetooth Fehler" label "Die Funkverbindung zu dem Gerät\s+00-02-EE-51-C4-A1\s+ist zusammengebrochen\."
ui count "dialog|frame" "Bluetooth Fehler" -- 2

# Screenshots of the pages and the notification boxes, then the exit question through the tray
# menu; "Nein" keeps the program.
automate "screenshots $shot_dir"
ui menu Beenden
ui wait alert "Vornik beenden"
automate "screenshots $shot_dir"
for page in 0 1 2 3 4 5 6; do
  [ -s "$shot_dir/main-page-$page.png" ] || fail "no screenshot of page $page"
done
for shot in notification-box-1 notification-box-2 message-box-1; do
  [ -s "$shot_dir/$shot.png" ] || fail "no screenshot $shot"
done

# Every focusable control of every window, page and open dialog has a name.
ui unnamed

ui click alert "Vornik beenden" "push button" "Nein"
ui gone alert "Vornik beenden"
kill -0 "$vornik_pid" 2>/dev/null || fail "vornik ended on \"Nein\""
ui click "dialog|frame" "Bluetooth Fehler" "push button" "OK"
ui click "dialog|frame" "Bluetooth Fehler" "push button" "OK"
ui count "dialog|frame" "Bluetooth Fehler" -- 0

# "Ja" ends the program, which stores the layout and the version.
ui menu Beenden
ui click alert "Vornik beenden" "push button" "Ja"
expect_end "on \"Ja\" to the exit question"
expect_stored_layout "after \"Beenden\""

# The end of the session stores them too.
"$reg" delete 'HKCU\Software\Teglar\Vornik' /f >/dev/null
# The driver counts on from the first run: the new run has started up once it has added one.
searches_finished() { "$sim" --root "$root" ctl state | sed -n 's/.*searches finished: \([0-9]*\).*/\1/p'; }
searches_before=$(searches_finished)
start_vornik
wait_for "[ \"\$(searches_finished)\" -gt $searches_before ]" ||
  fail "the start-up of the second run did not reach the driver"
kill -TERM "$vornik_pid"
expect_end "on SIGTERM"
expect_stored_layout "after SIGTERM"
echo "vornik end-to-end: all checks passed; screenshots in $shot_dir"
