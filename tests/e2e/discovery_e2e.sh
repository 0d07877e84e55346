#!/usr/bin/env bash
# End-to-end test of the page "Bluetooth Umgebung" on the simulated adapter, on a virtual X
# display with a tray host:
# - after one search cycle the tree shows every device in range with its name and class image,
#   and its services after the automatic service query;
# - a device that leaves the scenario ages out;
# - the names are stored in the driver's security key;
# - the device and service details and the service query's failure show in their dialogs;
# - screenshots of the page with devices and of the three dialogs go to SHOT_DIR.
#
# Usage: discovery_e2e.sh VORNIK KOLVO_SIM VORNIK_REG SHOT_DIR
set -euo pipefail

vornik=$1
sim=$2
reg=$3
shot_dir=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/vornik-discovery-XXXXXX")
root=$work/root
auto=$work/automation
mkdir -p "$root" "$auto" "$shot_dir"
pids=()
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=virtual_desktop.sh
source "$here/virtual_desktop.sh"

trap 'end_started "$work"' EXIT

# shellcheck source=automation_state.sh
source "$here/automation_state.sh"

start_virtual_desktop "$work"

# The simulator's clock runs ten times as fast as the program's: "Kurzbesuch" is in range for the
# first 60 virtual seconds only, about the first search of the program.
cat >"$work/scenario.json" <<'EOF'
{
  "adapter": {
    "address": "00-1B-DC-0F-4E-27",
    "name": "Kolvo Testkarte",
    "revision": "Kolvo HCI 1.1",
    "firmware": "2.3.4",
    "features": "FF FF 0F 00 08 08 00 00",
    "class": "0x02010C"
  },
  "devices": [
    {
      "address": "00-10-DC-E9-6F-03",
      "class": "0x12010C",
      "name": "Notebook Anna",
      "sdp": {
        "services": [
          {"handle": 65537, "uuid": "0x1101", "psm": 3, "type": "rfcomm", "scn": 1,
           "name": "Serial Port", "description": "COM-Port", "provider": "Anna"},
          {"handle": 65538, "uuid": "0x1105", "psm": 3, "type": "obex-push", "scn": 4,
           "formats": 3, "name": "OBEX Object Push"}
        ]
      }
    },
    {
      "address": "00-02-EE-51-C4-A1",
      "class": "0x5A0204",
      "name": "Nokia 6310i",
      "sdp": {
        "services": [
          {"handle": 65539, "uuid": "0x1103", "psm": 3, "type": "rfcomm", "scn": 2,
           "name": "Dial-up networking"}
        ]
      }
    },
    {
      "address": "00-0A-3A-12-34-56",
      "class": "0x000100",
      "name": "Kaputt",
      "sdp": {"status": 4}
    },
    {
      "address": "00-40-8C-55-B1-2E",
      "class": "0x000404",
      "name": "Kurzbesuch",
      "in_range": [{"from": 0, "until": 60}]
    }
  ]
}
EOF

export VORNIK_ROOT=$root
export VORNIK_WINDOWS=2000
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Short pauses, and a device leaves after one search that missed it.
settings='HKCU\Software\Teglar\Vornik\Settings'
"$reg" add "$settings\\Inquiry" /v Pause /d 5 /f >/dev/null
"$reg" add "$settings\\HistoryList" /v NonFoundCount /d 1 /f >/dev/null

"$sim" --root "$root" --scenario "$work/scenario.json" --time-scale 10 >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for "[ -e '$root/devices/COM99' ]" || fail "kolvo-sim did not offer COM99"

export QT_QPA_PLATFORM=xcb
VORNIK_AUTOMATION_DIR=$auto "$vornik" >"$work/vornik.log" 2>&1 &
vornik_pid=$!
pids+=("$vornik_pid")

# One cycle: every device with its name and class image, the services under their devices.
expect_state "node=Notebook Anna (00-10-DC-E9-6F-03)|4|-1"
expect_state "node=Nokia 6310i (00-02-EE-51-C4-A1)|7|-1"
expect_state "node=Kaputt (00-0A-3A-12-34-56)|6|-1"
expect_state "node=Kurzbesuch (00-40-8C-55-B1-2E)|9|-1"
expect_state "service=Serial Port|11|-1"
expect_state "service=OBEX Object Push|10|-1"
expect_state "service=Dial-up networking|13|-1"

# The names are stored for the pair of adapters.
security='HKLM\SYSTEM\CurrentControlSet\Services\Kolvo\Security\00-1B-DC-0F-4E-27'
for pair in "00-10-DC-E9-6F-03=Notebook Anna" "00-02-EE-51-C4-A1=Nokia 6310i" \
            "00-40-8C-55-B1-2E=Kurzbesuch"; do
  "$reg" query "$security\\${pair%%=*}" /v DeviceName | grep -q "REG_SZ *${pair#*=}\$" ||
    fail "the name of ${pair%%=*} is not stored"
done

# The device that left is dropped by the next search; the others stay.
expect_no_state "node=Kurzbesuch (00-40-8C-55-B1-2E)|9|-1" 40
has_state "node=Notebook Anna (00-10-DC-E9-6F-03)|4|-1" || fail "Notebook Anna was dropped"

# The window, the page with its devices, and the details of a device and of a service.
timeout "$(patience 20)" "$vornik" >"$work/second.log" 2>&1 || fail "the second vornik failed"
expect_state "visible=1"
automate "screenshots $shot_dir"
automate "select Notebook Anna (00-10-DC-E9-6F-03)"
automate "menu Details"
expect_state "window=Geräte Details"
automate "screenshots $shot_dir"
automate "close-windows"
expect_no_state "window=Geräte Details"
automate "select OBEX Object Push"
automate "menu Details"
expect_state "window=Dienst Details"
automate "screenshots $shot_dir"
automate "close-windows"
expect_no_state "window=Dienst Details"

# A query of the user that fails keeps its dialog open with the reason. The search may be
# running, which ignores the query, so it is tried until a resting cycle takes it; the next
# cycle's automatic query of the same device closes the dialog again, so the screenshot follows
# at once.
shown=0
for attempt in 1 2 3 4 5 6 7 8; do
  automate "select Kaputt (00-0A-3A-12-34-56)"
  automate "menu Dienste erfragen"
  if wait_for "has_state 'window=Fremdes Gerät'" 3; then
    shown=1
    break
  fi
done
[ "$shown" -eq 1 ] || fail "the service query dialog never showed"
expect_state "label=Gerät nicht gefunden"
automate "screenshots $shot_dir"
automate "close-windows"

for shot in main-page-0 window-FDevDetails window-FServiceDetails window-FSDP2; do
  [ -s "$shot_dir/$shot.png" ] || fail "no screenshot $shot"
done

kill -TERM "$vornik_pid"
wait_for "! kill -0 $vornik_pid 2>/dev/null" || fail "vornik did not end on SIGTERM"
echo "discovery end-to-end: all checks passed; screenshots in $shot_dir"
