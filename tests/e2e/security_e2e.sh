#!/usr/bin/env bash
# End-to-end test of pairing and security on the simulated adapter, on a virtual X display:
# - the driver asks for a PIN: the dialog names the device, the user types the PIN (with an
#   umlaut) and presses OK, and the driver pairs and stores the link key;
# - the pairing shows on the page "Gekoppelte Geräte"; deleting it there removes the link key,
#   and the driver no longer counts the device as paired;
# - an incoming connection to an own service asks for authorization; "Nein" leaves it unmade;
# - the settings page shows the driver's PIN, and "Übernehmen" gives the driver a new PIN and
#   security mode;
# - screenshots of both dialogs and both pages go to SHOT_DIR.
#
# vornik is read and driven through its automation seam ($VORNIK_AUTOMATION_DIR), the driver
# through `kolvo-sim ctl`, the registry through vornik-reg.
#
# Usage: security_e2e.sh VORNIK KOLVO_SIM VORNIK_REG SHOT_DIR
set -euo pipefail

vornik=$1
sim=$2
reg=$3
shot_dir=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/vornik-security-e2e-XXXXXX")
root=$work/root
auto=$work/automation
mkdir -p "$root" "$auto" "$shot_dir"
pids=()
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=virtual_desktop.sh
source "$here/virtual_desktop.sh"
# shellcheck source=automation_state.sh
source "$here/automation_state.sh"

# A message box left open by a failure keeps vornik from ending on SIGTERM: it is closed first,
# and vornik gets a bounded time before it is killed.
finish() {
  if [ -n "${vornik_pid:-}" ] && kill -0 "$vornik_pid" 2>/dev/null; then
    echo dismiss >"$auto/command" 2>/dev/null || true
    kill -TERM "$vornik_pid" 2>/dev/null || true
    wait_for "! kill -0 $vornik_pid 2>/dev/null" 5 || kill -KILL "$vornik_pid" 2>/dev/null || true
  fi
  end_started "$work"
}
trap finish EXIT

fail() {
  echo "FAILED: $*" >&2
  report_state
  echo "--- kolvo-sim's state:" >&2
  ctl state >&2 || true
  exit 1
}

# One verb to the simulator, and one registry command, each bounded in time.
ctl() { timeout "$(patience 10)" "$sim" --root "$root" ctl "$@"; }
reg() { timeout "$(patience 10)" "$reg" "$@"; }
sim_has() { ctl state 2>/dev/null | grep -qF -- "$1"; }
expect_sim() { wait_for "sim_has $(printf '%q' "$1")" || fail "kolvo-sim never reported: $1"; }

start_virtual_desktop "$work"

adapter=00-1B-DC-0F-4E-27
phone=00-0A-3A-12-34-56
pairing_key="HKLM\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Security\\$adapter\\$phone"

# The phone never answers a name request (page time-out), so that the first request names it by
# its address however many searches the program has made by then (the slower sanitizer builds
# make several); the driver still stores its name with the pairing.
cat >"$work/scenario.json" <<EOF
{
  "adapter": {
    "address": "$adapter",
    "name": "Kolvo Testkarte",
    "firmware": "2.3.4",
    "security_mode": 4,
    "pin": "0815"
  },
  "devices": [
    {"address": "$phone", "class": "0x5A020C", "name": "Testtelefon", "pin": "Bär1",
     "name_status": 4}
  ]
}
EOF

# An own service on COM8, as the program stores it on Windows 2000.
cat >"$work/own_service.reg" <<'EOF'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Kolvo\Devices\COMM\7]
"Capabilities"=hex:14,00,00,00
"ClassGUID"="{3E7A51C4-0B6D-4F2E-8C19-A4D27F60E5B2}"
"ConfigFlags"=hex:00,00,00,00
"PORTNAME"="COM8"
"ClassOfDevice"=hex:00,00,00
"UUID"=hex:00,00,11,01,00,00,10,00,80,00,00,80,5f,9b,34,fb
"BD_ADDR"=hex:ff,ff,ff,ff,ff,ff
"PSM"=hex:03,00
"PSM_Data"=hex:00,00
"PSM_Control"=hex:00,00
"PSM_Notification"=hex:00,00
"SCN"=hex:04
"PSRMode"=hex:00
"PSPMode"=hex:00
"PSMode"=hex:00
"PType"=hex:00,00
"Security"=hex:00,00,00,00
"DontSendRPN"=hex:00
"MinConnectionDuration"=hex:00,00,00,00
"AllowRoleSwitch"=hex:01
"FRIENDLYNAME"="Messdaten auf Kolvo an COM8"
"DeviceDesc"="Kolvo"
"ServiceName"="Messdaten"
"ServiceDescription"=""
"ProviderName"=""
"TimeStamp"="15.12.2026 13:00:00"
"LocalService"=dword:00000001
EOF

export VORNIK_ROOT=$root
export VORNIK_WINDOWS=2000
reg import "$work/own_service.reg" >/dev/null || fail "the own service could not be stored"
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$sim" --root "$root" --scenario "$work/scenario.json" >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for "[ -e '$root/devices/COM99' ]" || fail "kolvo-sim did not offer COM99"

export QT_QPA_PLATFORM=xcb
VORNIK_AUTOMATION_DIR=$auto "$vornik" >"$work/vornik.log" 2>&1 &
vornik_pid=$!
pids+=("$vornik_pid")
expect_state "address=$adapter"

# The PIN request: the dialog names the device by its address, the user types the PIN.
ctl pin-request "$phone" >/dev/null || fail "kolvo-sim did not ask for a PIN"
expect_state "window=Bluetooth: PIN eingeben: $phone"
automate "type EPIN Bär1"
automate "screenshots $shot_dir"
automate "click BOK"
expect_state "windows=0"
expect_sim "PIN for $phone: paired"

reg query "$pairing_key" /v LinkKey >/dev/null || fail "the driver stored no link key"

# The page "Gekoppelte Geräte" lists the pairing; deleting it removes the link key only. A second
# start shows the running program's window.
timeout "$(patience 20)" "$vornik" >"$work/second.log" 2>&1 || fail "the second vornik failed"
expect_state "visible=1"
automate "page 4"
expect_state "help=Hier können Sie Koppelungen löschen"
expect_state "row=SGPairedDevices:0:Testtelefon|$phone"
automate "screenshots $shot_dir"
cp "$shot_dir/main-page-4.png" "$shot_dir/paired-devices.png"
automate "select SGPairedDevices 0"
automate "click BDelete"
expect_state "dialog=Kopplung löschen: Wollen Sie die Kopplung für \"Testtelefon \" wirklich löschen?"
automate "answer Ja"
expect_state "row=SGPairedDevices:0:|"
if reg query "$pairing_key" /v LinkKey >/dev/null 2>&1; then
  fail "the link key is still stored"
fi
reg query "$pairing_key" /v DeviceName >/dev/null || fail "the device's name went with the key"
expect_sim "paired: $phone (deleted)"

# A second PIN request after the deletion is asked again; cancelled, the driver hears a refusal.
# From here on the dialogs may name the phone: a search after the pairing reads the name the
# driver stored with it, and a slow build makes one before the next request.
named="($phone \\(Name nicht vorhanden\\)|Testtelefon)"
ctl pin-request "$phone" >/dev/null || fail "kolvo-sim did not ask for a PIN"
expect_state_matching "window=Bluetooth: PIN eingeben: ($phone|Testtelefon)"
automate "click BCancel"
expect_state "windows=0"
expect_sim "PIN for $phone: refused"

# An incoming connection to the own service on COM8, held open by an application: the driver asks
# for authorization, and "Nein" leaves the port waiting, without a connection.
wait_for "[ -e '$root/devices/COM8' ]" || fail "kolvo-sim did not offer COM8"
# The application that holds the port open.
sleep 600 <>"$root/devices/COM8" &
application_pid=$!
pids+=("$application_pid")
expect_sim "COM8: waiting, own service"
ctl connect "$phone" COM8 >/dev/null || fail "kolvo-sim did not connect"
expect_state_matching "window=Bluetooth: Verbindung annehmen: $named"
automate "screenshots $shot_dir"
automate "click BNo"
expect_state "windows=0"
expect_sim "for $phone: refused"
expect_sim "COM8: waiting, own service"
if sim_has "COM8: connected"; then
  fail "the refused connection was made"
fi
kill "$application_pid"

# The settings page: a new PIN with umlauts and an invisible adapter reach the driver.
automate "page 5"
automate "type EPIN 4711ä"
automate "type EPIN2 4711ä"
automate "click CBScanable"
automate "screenshots $shot_dir"
cp "$shot_dir/main-page-5.png" "$shot_dir/settings.png"
automate "click BApply"
expect_sim 'PIN: "4711ä"'
expect_sim "security mode: 0x0C"

# The end of the session ends the program cleanly, with its tables still on their pages.
kill -TERM "$vornik_pid"
wait_for "! kill -0 $vornik_pid 2>/dev/null" || fail "vornik did not end on SIGTERM"
status=0
wait "$vornik_pid" || status=$?
[ "$status" -eq 0 ] || fail "vornik ended with $status on SIGTERM"

echo "security end-to-end: all checks passed; screenshots in $shot_dir"
