#!/usr/bin/env bash
# End-to-end test of the remote services on the simulated adapter, on a virtual X display:
# - a port record that an earlier install left (the serial service of "Notebook Anna" on COM5)
#   is a port that an application opens and exchanges bytes with the remote service through;
# - vornik lists it on "Fremde Dienste";
# - "Eigenschaften" switches authentication on, stores it and offers the connection test; the
#   test asks the driver for the connection, and the adapter's PIN request stays unanswered, so
#   the test reports "Keine PIN" and may be tried again;
# - "Deinstallieren" asks and deletes the record; the driver's refusal to re-read its ports shows
#   its box;
# - the serial service found by the search is installed from the device tree on the first free
#   COM port: the table lists it, the tree shows the port, the driver offers it (and withdraws
#   the uninstalled one), and an application talks through it;
# - screenshots of the table, the install, properties and test dialogs in their states.
#
# Usage: remote_services_e2e.sh VORNIK KOLVO_SIM VORNIK_REG SHOT_DIR
set -euo pipefail

vornik=$1
sim=$2
reg=$3
shot_dir=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/vornik-ports-e2e-XXXXXX")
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

start_virtual_desktop "$work"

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

export VORNIK_ROOT=$root
export VORNIK_WINDOWS=2000
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
timeout "$(patience 30)" "$reg" import "$work/record.reg" >/dev/null || fail "the record could not be imported"
# The print spooler that an uninstall and a connection test stop and start again.
mkdir -p "$root/run/services"
echo running >"$root/run/services/spooler"

# The adapter's clock runs ten times as fast, so that its 30 s PIN time-out takes 3 s.
"$sim" --root "$root" --scenario "$work/scenario.json" --time-scale 10 >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for "[ -e '$root/devices/COM99' ]" || fail "kolvo-sim did not offer COM99"
wait_for "[ -e '$root/devices/COM5' ]" || fail "kolvo-sim did not offer the recorded COM5"
exchange "$root/devices/COM5" "Hallo Anna" || fail "no echo from the remote service over COM5"

export QT_QPA_PLATFORM=xcb
VORNIK_AUTOMATION_DIR=$auto "$vornik" >"$work/vornik.log" 2>&1 &
vornik_pid=$!
pids+=("$vornik_pid")

expect_state "remote_row=COM5|Serial Port|Notebook Anna"
automate "screenshots $shot_dir/remote"

# Properties: authentication on; the record keeps it and the test is offered.
automate "click Form1.BRemoteProperties"
expect_state "window=FChangeSecuritySettings"
automate "click FChangeSecuritySettings.CBAuthentication"
automate "screenshots $shot_dir/remote-properties"
automate "click FChangeSecuritySettings.BChange"
expect_state "window=FTestCon"
has_state "window=FChangeSecuritySettings" && fail "the properties stayed open"
timeout "$(patience 30)" "$reg" query "HKLM\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\4" /v Security |
  grep -q 'REG_BINARY *03000000$' || fail "the record did not take authentication and encryption"
automate "screenshots $shot_dir/remote-test-ready"

# The test: the adapter asks for a PIN that nobody gives, so the test fails with "Keine PIN".
automate "click FTestCon.BTest"
automate "screenshots $shot_dir/remote-test-testing"
wait_for "has_state_containing 'dialog=Keine PIN: Die Authentifizierung ist fehlgeschlagen.'" 30 ||
  fail "the test did not report the missing PIN"
automate "screenshots $shot_dir/remote-test-failed"
automate "dismiss"
expect_state "dialogs=0"
automate "click FTestCon.BCancel"
expect_no_state "window=FTestCon"

# Uninstall while the driver refuses to re-read its ports: the question, then the record is gone
# and the failed request says so; the driver keeps offering COM5 until its next re-reading.
timeout "$(patience 30)" "$sim" --root "$root" ctl fail RENUMERATE_PORTS 31 >/dev/null || fail "could not arm the failure"
automate "click Form1.BDeinstallRemoteService"
wait_for "has_state_containing 'dialog=Bestätigung Deinstallation: '" ||
  fail "no question before the uninstall"
automate "accept"
expect_no_state "remote_row=COM5|Serial Port|Notebook Anna"
if timeout "$(patience 30)" "$reg" query "HKLM\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\4" >/dev/null 2>&1; then
  fail "the record of COM5 is still there"
fi
expect_state "dialog=Fehler bei DeviceIoControl: Fehler bei DeviceIoControl (für RENUMERATE_PORTS) setzen"
automate "accept"
expect_state "dialogs=0"

# Install from the device tree: the serial service found by the search becomes the first free
# COM port, the table lists it, the tree shows the port, and an application talks through it.
wait_for "has_state_containing 'service=Serial Port|'" 60 || fail "the tree never showed the serial service"
automate "select Serial Port"
automate "menu Installieren"
expect_state "window=AskRemoteWin"
automate "screenshots $shot_dir/remote-install"
automate "click AskRemoteWin BOK"
expect_state "window=TestCon"
expect_state "remote_row=COM3|Serial Port|Notebook Anna"
automate "screenshots $shot_dir/remote-install-test"
# The tree shows the port once the offered test is closed.
automate "close-windows"
expect_no_state "window=TestCon"
wait_for "has_state_containing 'service=Serial Port (COM3)|'" || fail "the tree did not mark the port"
timeout "$(patience 30)" "$reg" query "HKLM\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\2" /v PORTNAME |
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

kill -TERM "$vornik_pid"
wait_for "! kill -0 $vornik_pid 2>/dev/null" || fail "vornik did not end on SIGTERM"
echo "remote services end-to-end: all checks passed; screenshots in $shot_dir"
