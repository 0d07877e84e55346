#!/usr/bin/env bash
# End-to-end test of the remote services on the simulated adapter, driven as a user with a screen
# reader drives it (through AT-SPI, see ui.py):
# - a port record that an earlier install left (the serial service of "Notebook Anna" on COM5)
#   is a port that an application opens and exchanges bytes with the remote service through;
# - vornik lists it on "Fremde Dienste";
# - "Eigenschaften" switches authentication on, stores it and offers the connection test; the
#   test asks the driver for the connection, and the adapter's PIN request stays unanswered, so
#   the test reports "Keine PIN" and may be tried again;
# - "Deinstallieren" asks and deletes the record; the driver's refusal to re-read its ports shows
#   its box;
# - the serial service found by the search is installed from the device tree's context menu on
#   the first free COM port: the table lists it, the tree shows the port, the driver offers it
#   (and withdraws the uninstalled one), and an application talks through it;
# - every control of the install, properties and test dialogs and of the boxes has a name;
# - screenshots of the table, the install, properties and test dialogs in their states.
#
# Usage: remote_services_e2e.sh VORNIK KOLVO_SIM VORNIK_REG SHOT_DIR
set -euo pipefail

vornik=$1
sim=$2
reg=$3
shot_dir=$4

# shellcheck source=e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
start_session ports

# An application on the port: writes the text and expects it back from the remote service.
exchange() {
  timeout "$(patience 30)" python3 - "$1" "$2" <<'PY'
import os, select, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
sent = sys.argv[2].encode()
os.write(fd, sent)
got = b""
while len(got) < len(sent):
    ready, _, _ = select.select([fd], [], [], 10)
    if not ready:
        break
    got += os.read(fd, 256)
os.close(fd)
sys.exit(0 if got == sent else 1)
PY
}

cat >"$work/scenario.json" <<'JSON'
{
  "adapter": {"address": "00-1B-DC-0F-4E-27", "name": "Kolvo Testkarte",
              "features": "FF FF 0F 00 08 08 00 00", "system_ports": ["COM1", "COM2"]},
  "devices": [
    {"address": "00-10-DC-E9-6F-03", "class": "0x12010C", "name": "Notebook Anna",
     "sdp": {"services": [
       {"uuid": "0x1101", "type": "rfcomm", "scn": 3, "name": "Serial Port",
        "description": "Bluetooth-COM-Port", "provider": "Teglar"}]}}
  ]
}
JSON

# The record as an install of the serial service on COM5 writes it on Windows 2000.
key='HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Kolvo\Devices\COMM\4'
cat >"$work/record.reg" <<REG
Windows Registry Editor Version 5.00

[$key]
"Capabilities"=hex:14,00,00,00
"ClassGUID"="{3E7A51C4-0B6D-4F2E-8C19-A4D27F60E5B2}"
"ConfigFlags"=hex:00,00,00,00
"PORTNAME"="COM5"
"ClassOfDevice"=hex:0c,01,12
"UUID"=hex:00,00,11,01,00,00,10,00,80,00,00,80,5f,9b,34,fb
"BD_ADDR"=hex:00,10,dc,e9,6f,03
"PSM"=hex:03,00
"PSM_Data"=hex:00,00
"PSM_Control"=hex:00,00
"PSM_Notification"=hex:00,00
"SCN"=hex:03
"PSRMode"=hex:01
"PSPMode"=hex:00
"PSMode"=hex:00
"PType"=hex:00,00
"Security"=hex:00,00,00,00
"DontSendRPN"=hex:00
"MinConnectionDuration"=hex:00,00,00,00
"AllowRoleSwitch"=hex:01
"FRIENDLYNAME"="Serial Port auf Notebook Anna an COM5"
"DeviceDesc"="Notebook Anna"
"ServiceName"="Serial Port"
"ServiceDescription"="Bluetooth-COM-Port"
"ProviderName"="Teglar"
"TimeStamp"="15.12.2026 07:00:00"
"LocalService"=dword:00000000
REG

reg import "$work/record.reg" >/dev/null || fail "the record could not be imported"
# The adapter's clock runs ten times as fast, so that its 30 s PIN time-out takes 3 s.
start_sim --time-scale 10
wait_for "[ -e '$root/devices/COM5' ]" || fail "kolvo-sim did not offer the recorded COM5"
exchange "$root/devices/COM5" "Hallo Anna" || fail "no echo from the remote service over COM5"

start_vornik
show_window
ui click frame Vornik "page tab" "Fremde Dienste"
remote=(frame Vornik table "Fremde Dienste")
ui row "${remote[@]}" -- COM5 "Serial Port" "Notebook Anna"
automate "screenshots $shot_dir/remote"

# Properties: authentication on; the record keeps it and the test is offered.
ui click frame Vornik "push button" Eigenschaften
ui click dialog Eigenschaften "check box" Authentifizierung
ui state dialog Eigenschaften "check box" Authentifizierung -- checked
automate "screenshots $shot_dir/remote-properties"
ui unnamed
ui click dialog Eigenschaften "push button" "Ändern"
ui wait dialog "Teste Verbindung"
ui gone dialog Eigenschaften
reg query "HKLM\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\4" /v Security |
  grep -q 'REG_BINARY *03000000$' || fail "the record did not take authentication and encryption"
automate "screenshots $shot_dir/remote-test-ready"
ui unnamed

# The test: the adapter asks for a PIN that nobody gives, so the test fails with "Keine PIN".
ui click dialog "Teste Verbindung" "push button" Testen
automate "screenshots $shot_dir/remote-test-testing"
ui --timeout 30 wait alert "Keine PIN" label "(?s)Die Authentifizierung ist fehlgeschlagen\..*"
automate "screenshots $shot_dir/remote-test-failed"
ui unnamed
ui click alert "Keine PIN" "push button" OK
ui count alert ".*" -- 0
# The adapter's question for the PIN is still open in the program; the user cancels it.
ui click dialog "Bluetooth: PIN eingeben" "push button" Abbrechen
ui gone dialog "Bluetooth: PIN eingeben"
ui click dialog "Teste Verbindung" "push button" Abbrechen
ui gone dialog "Teste Verbindung"

# Uninstall while the driver refuses to re-read its ports: the question, then the record is gone
# and the failed request says so; the driver keeps offering COM5 until its next re-reading.
ctl fail RENUMERATE_PORTS 31 >/dev/null || fail "could not arm the failure"
ui click frame Vornik "push button" Deinstallieren
ui wait alert "Bestätigung Deinstallation" label "(?s)Sind Sie sicher, daß Sie den Dienst\s+\"COM5\"\s+deinstallieren wollen\?"
ui unnamed
ui click alert "Bestätigung Deinstallation" "push button" Ja
ui no-row "${remote[@]}" -- COM5 "Serial Port" "Notebook Anna"
if reg query "HKLM\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\4" >/dev/null 2>&1; then
  fail "the record of COM5 is still there"
fi
ui wait alert "Fehler bei DeviceIoControl" label "Fehler bei DeviceIoControl \(für RENUMERATE_PORTS\) setzen"
ui click alert "Fehler bei DeviceIoControl" "push button" OK
ui count alert ".*" -- 0

# Install from the device tree: the serial service found by the search becomes the first free
# COM port, the table lists it, the tree shows the port, and an application talks through it.
ui click frame Vornik "page tab" "Bluetooth Umgebung"
tree=(frame Vornik tree "Baumansicht Bluetooth Umgebung")
ui --timeout 60 wait "${tree[@]}" "table cell" "Serial Port"
ui context-menu "${tree[@]}" "table cell" "Serial Port" -- Installieren
ui wait dialog "Fremden Dienst installieren"
automate "screenshots $shot_dir/remote-install"
ui unnamed
ui click dialog "Fremden Dienst installieren" "push button" OK
ui wait dialog "Teste Verbindung"
automate "screenshots $shot_dir/remote-install-test"
# The tree shows the port once the offered test is closed.
ui click dialog "Teste Verbindung" "push button" Abbrechen
ui gone dialog "Teste Verbindung"
ui wait "${tree[@]}" "table cell" "Serial Port \(COM3\)"
ui click frame Vornik "page tab" "Fremde Dienste"
ui row "${remote[@]}" -- COM3 "Serial Port" "Notebook Anna"
reg query "HKLM\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\2" /v PORTNAME |
  grep -q 'REG_SZ *COM3$' || fail "no record of COM3"
wait_for "[ -e '$root/devices/COM3' ]" || fail "kolvo-sim did not offer the installed COM3"
wait_for "[ ! -e '$root/devices/COM5' ]" || fail "the driver still offers the uninstalled COM5"
exchange "$root/devices/COM3" "Hallo wieder" || fail "no echo from the remote service over COM3"

for shot in remote/main-page-1 remote-properties/window-FChangeSecuritySettings \
  remote-test-ready/window-FTestCon remote-test-testing/window-FTestCon \
  remote-test-failed/window-FTestCon remote-test-failed/message-box-1 \
  remote-install/window-AskRemoteWin remote-install-test/window-TestCon; do
  [ -s "$shot_dir/$shot.png" ] || fail "no screenshot $shot"
done

stop_vornik
echo "remote services end-to-end: all checks passed; screenshots in $shot_dir"
