#!/usr/bin/env bash
# End-to-end test of the page "Bluetooth Umgebung" on the simulated adapter, driven as a user with
# a screen reader drives it (through AT-SPI, see ui.py):
# - after one search cycle the tree shows every device in range with its name and the picture of
#   its class, and its services after the automatic service query;
# - once a cycle has ended, "Geräte suchen" lets the user search again;
# - a device that leaves the scenario ages out;
# - the names are stored in the driver's security key;
# - the device and service details and the service query's failure show in their dialogs, opened
#   through the tree's context menu from the keyboard; every control in them has a name;
# - screenshots of the page with devices and of the three dialogs go to SHOT_DIR.
#
# Usage: discovery_e2e.sh VORNIK KOLVO_SIM VORNIK_REG SHOT_DIR
set -euo pipefail

vornik=$1
sim=$2
reg=$3
shot_dir=$4

# shellcheck source=e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
start_session discovery

# The simulator's clock runs ten times as fast as the program's. "Kurzbesuch" leaves when told to,
# after its node was read: leaving by the clock raced a slowed program's first search.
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
      "name": "Kurzbesuch"
    }
  ]
}
EOF

# Short pauses, and a device leaves after one search that missed it.
settings='HKCU\Software\Teglar\Vornik\Settings'
reg add "$settings\\Inquiry" /v Pause /d 5 /f >/dev/null
reg add "$settings\\HistoryList" /v NonFoundCount /d 1 /f >/dev/null

start_sim --time-scale 10
start_vornik
show_window

# One cycle: every device with its name and the picture of its class, the services under their
# devices with theirs.
tree=(frame Vornik tree "Baumansicht Bluetooth Umgebung")
node() { ui description "${tree[@]}" "table cell" "$1" -- "$2"; }
node "Notebook Anna \(00-10-DC-E9-6F-03\)" Laptop
node "Nokia 6310i \(00-02-EE-51-C4-A1\)" Telefon
node "Kaputt \(00-0A-3A-12-34-56\)" Computer
node "Kurzbesuch \(00-40-8C-55-B1-2E\)" Kopfhörer
node "Serial Port" "Serieller Anschluss"
node "OBEX Object Push" unbekannt
node "Dial-up networking" Wählverbindung

# The names are stored for the pair of adapters.
security='HKLM\SYSTEM\CurrentControlSet\Services\Kolvo\Security\00-1B-DC-0F-4E-27'
for pair in "00-10-DC-E9-6F-03=Notebook Anna" "00-02-EE-51-C4-A1=Nokia 6310i" \
            "00-40-8C-55-B1-2E=Kurzbesuch"; do
  reg query "$security\\${pair%%=*}" /v DeviceName | grep -q "REG_SZ *${pair#*=}\$" ||
    fail "the name of ${pair%%=*} is not stored"
done

# Once a cycle has ended the driver reports its stack idle, and the user may search by hand.
ui --timeout 40 click frame Vornik "push button" "Geräte suchen"

# The device that left is dropped by the next search; the others stay.
ctl leave 00-40-8C-55-B1-2E >/dev/null || fail "Kurzbesuch could not leave"
ui --timeout 40 gone "${tree[@]}" "table cell" "Kurzbesuch.*"
node "Notebook Anna \(00-10-DC-E9-6F-03\)" Laptop

# The page with its devices, and the details of a device and of a service.
automate "screenshots $shot_dir"
ui context-menu "${tree[@]}" "table cell" "Notebook Anna \(00-10-DC-E9-6F-03\)" -- Details
ui expect dialog "Geräte Details" text "Bluetooth Adresse" -- 00-10-DC-E9-6F-03
automate "screenshots $shot_dir"
ui unnamed
ui click dialog "Geräte Details" "push button" OK
ui gone dialog "Geräte Details"
ui context-menu "${tree[@]}" "table cell" "OBEX Object Push" -- Details
ui expect dialog "Dienst Details" text "Dienst Name:" -- "OBEX Object Push"
automate "screenshots $shot_dir"
ui unnamed
ui click dialog "Dienst Details" "push button" OK
ui gone dialog "Dienst Details"

# A query of the user that fails keeps its dialog open with the reason. The search may be
# running, which ignores the query, and the next cycle's automatic query of the same device closes
# the dialog again, in a slowed program before the reason was read, or before its screenshot was
# taken: so it is tried until both are done.
shown=0
for attempt in 1 2 3 4 5 6 7 8; do
  if try_ui context-menu "${tree[@]}" "table cell" "Kaputt \(00-0A-3A-12-34-56\)" -- "Dienste erfragen" &&
     try_ui --timeout 10 wait dialog "Fremdes Gerät" label "Gerät nicht gefunden"; then
    rm -f "$shot_dir/window-FSDP2.png"
    automate "screenshots $shot_dir"
    if [ -s "$shot_dir/window-FSDP2.png" ]; then
      shown=1
      break
    fi
  fi
done
[ "$shown" -eq 1 ] || fail "the service query dialog never showed why the query failed"
ui unnamed
# The next automatic query may have closed it already.
try_ui --timeout 2 click dialog "Fremdes Gerät" "push button" "OK|Abbrechen" || true
ui gone dialog "Fremdes Gerät"

for shot in main-page-0 window-FDevDetails window-FServiceDetails window-FSDP2; do
  [ -s "$shot_dir/$shot.png" ] || fail "no screenshot $shot"
done

stop_vornik
echo "discovery end-to-end: all checks passed; screenshots in $shot_dir"
