#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined sanitizers) in build/fuzz and
# runs each for a bounded time (FUZZ_SECONDS, default 60). A crash, leak or sanitizer report
# makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
targets=(link_fuzz text_fuzz scenario_fuzz reg_file_fuzz sim_c99_fuzz port_record_fuzz discovery_fuzz connections_fuzz sdp_answer_fuzz
  sdp_to_program_fuzz)

bash scripts/setup.sh
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVORNIK_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]}"

# Seeds: documented messages, so that the runs start inside the routes. The first byte of a
# link_fuzz input is the piece size, the rest the stream; sim_c99_fuzz takes the piece size, then
# the milliseconds between pieces; port_record_fuzz takes the Windows family (bit 0: 9x), then per
# value a name (an index into its list of names), the kind, the length and the data.
seed() {
  local dir=build/fuzz/corpus/$1
  mkdir -p "$dir"
  printf "$3" >"$dir/$2"
}
# The same text as UTF-16LE after a byte order mark, as the registry editor writes its files.
seed_utf16() {
  local dir=build/fuzz/corpus/$1
  mkdir -p "$dir"
  { printf '\xff\xfe'; printf "$3" | iconv -f UTF-8 -t UTF-16LE; } >"$dir/$2"
}
seed link_fuzz stack_state '\x03\x03\xf6\x00\x01\x01'
seed link_fuzz read_bd_addr '\x05\x03\xed\x00\x0c\x0e\x0a\x01\x09\x10\x00\x11\x22\x33\x44\x55\x66'
seed link_fuzz remote_name '\x3f\x03\xed\x00\x0e\x07\xff\x00\x11\x22\x33\x44\x55\x66Phone'
seed link_fuzz inquiry_result '\x01\x03\xed\x00\x11\x02\x0f\x01\x11\x22\x33\x44\x55\x66\x01\x00\x00\x0c\x01\x02\x34\x12'
seed link_fuzz hcrp '\x10\x03\xff\x00\x11\x01\x00\x00\x11\x25\x00\x00\x10\x00\x80\x00\x00\x80\x5f\x9b\x34\xfb'
seed discovery_fuzz serial_port '\x00\x01\x00\x01\x11\x22\x33\x44\x55\x66\x00\x00\x11\x01\x00\x00\x10\x00\x80\x00\x00\x80\x5f\x9b\x34\xfb\x00\x03\x00\x01\x00\x05COM1\x00\x00\x00\x00\x00\x02'
seed discovery_fuzz hcrp '\x00\x01\x00\x02\x11\x22\x33\x44\x55\x66\x00\x00\x11\x26\x00\x00\x10\x00\x80\x00\x00\x80\x5f\x9b\x34\xfb\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x10\x01\x10\x03\x10\x05\x00\x02a\x00\x00\x00\x00\x00'
# connections_fuzz takes answers of a 2-byte length and that many bytes.
seed connections_fuzz two_refreshes '\x28\x00\x01\x00\x00\x00\xe8\x03\x00\x00\x00\x00\x05\x00\x02\x00\x00\x00\x10\x00\x00\x00\x20\x00\x00\x00\x56\x34\x12\xef\xcd\xab\x02\x00\x00\x00\x00\x00\x01\x00\x00\x00\x08\x00\x00\x00\x00\x00\xd0\x07\x00\x00'
# sdp_answer_fuzz takes answers of a 2-byte big-endian length and that many bytes: here one serial
# port record (RFCOMM channel 2) in two pieces, the first with a one-byte continuation state.
seed sdp_answer_fuzz serial_port '\x00\x13\x07\x00\x00\x00\x0e\x00\x0a\x35\x1b\x35\x19\x09\x00\x00\x0a\x00\x01\x01\xaa\x00\x1b\x07\x00\x00\x00\x16\x00\x13\x00\x00\x09\x00\x04\x35\x0c\x35\x03\x19\x01\x00\x35\x05\x19\x00\x03\x08\x02\x00'
# sdp_to_program_fuzz takes the same answers; the input is also the device's name.
seed sdp_to_program_fuzz serial_port '\x00\x13\x07\x00\x00\x00\x0e\x00\x0a\x35\x1b\x35\x19\x09\x00\x00\x0a\x00\x01\x01\xaa\x00\x1b\x07\x00\x00\x00\x16\x00\x13\x00\x00\x09\x00\x04\x35\x0c\x35\x03\x19\x01\x00\x35\x05\x19\x00\x03\x08\x02\x00'
seed text_fuzz mueller '\x06M\xfcller'
seed text_fuzz umlaut '\x06\xc3\xa4bc'
seed scenario_fuzz phone '{"adapter": {"name": "Kolvo", "pin": "0000", "system_ports": ["COM1"]},
 "devices": [{"address": "00-0A-3A-12-34-56", "class": "0x520204", "name": "Handy", "pin": "1234",
  "in_range": [{"from": 1, "until": 2.5}], "link": {"level": 2, "master": false},
  "sdp": {"services": [{"uuid": "0x1101", "type": "rfcomm", "scn": 2, "name": "COM"}]}}]}'
seed scenario_fuzz printer '// a printer
{"devices": [{"address": "00-20-E0-4A-11-8C", "connection_test": {"result": "failed", "code": 4},
  "sdp": {"delay_ms": 800, "services": [{"uuid": "00001126-0000-1000-8000-00805F9B34FB",
  "type": "hcrp", "data_psm": "0x1001", "control_psm": "0x1003", "notification_psm": "0x1005",
  "hcrp_texts": ["x", "", ""], "behaviour": "sink"}]}}]}'
seed scenario_fuzz timeline '{"adapter": {"security_mode": 5, "request_timeout": 60},
 "devices": [{"address": "00-0A-3A-12-34-56", "name": "Handy"}],
 "timeline": [{"at": 1, "do": "arrive 00-0A-3A-12-34-56"},
  {"at": 2, "do": ["rename", "00-0A-3A-12-34-56", "Anna"]},
  {"at": 3, "do": "fail RENUMERATE_PORTS 31 always"}, {"at": 4, "do": "traffic COM5 in 100"}]}'
reg_file='Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Kolvo\\4]\r\n"FRIENDLYNAME"="Ger\xc3\xa4t auf Handy an COM5"\r\n@="a\\\\b \\"c\\""\r\n"LocalService"=dword:0000000a\r\n"Data"=hex:00,01,\\\r\n  02\r\n"Old"=-\r\n\r\n[-HKCU\\Software\\X]\r\n'
seed reg_file_fuzz utf8 "$reg_file"
seed_utf16 reg_file_fuzz utf16 "$reg_file"
seed sim_c99_fuzz startup '\x40\x00\x00\x15\x00\x00\x00\x04\x00\x04\x10\x09\x00\x00\x00\x04\x00\x04\xfc\x0f\x00\x00\x00\x13\x00\x10\x00\x00\x11\x25\x00\x00\x10\x00\x80\x00\x00\x80\x5f\x9b\x34\xfb'
seed sim_c99_fuzz inquiry '\x07\xff\x00\x04\x00\x09\x04\x01\x00\x05\x33\x8b\x9e\x07\x00'
seed sim_c99_fuzz remote_name '\x40\x10\x00\x04\x00\x0e\x04\x19\x00\x0a\xa1\xc4\x51\xee\x02\x00\x01\x00\x00\x00'
seed sim_c99_fuzz sdp '\x1b\x00\x00\x14\x00\x17\xa1\xc4\x51\xee\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01'
seed sim_c99_fuzz rfcomm_pin '\x15\x80\x00\x0c\x00\x11\x00\x03\x02\xa1\xc4\x51\xee\x02\x00\x00\x00\x01\x00\x00\x00\x01\x01\x00\x06\x00\x18\x01\xa1\xc4\x51\xee\x02\x00\x31\x32\x33\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
seed sim_c99_fuzz l2cap '\x14\xff\x00\x01\x00\x10\x10\x01\xa1\xc4\x51\xee\x02\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x03\x00\x02\x00\x40'
seed sim_c99_fuzz refused '\x03\x01\xff\xff\x00\x00\x00\x04\xff\xff'
seed port_record_fuzz nt '\x00\x00\x03\x06\x56\x34\x12\x3a\x0a\x00\x01\x03\x02\x03\x00\x05\x03\x01\x02\x0a\x03\x10\x00\x00\x11\x01\x00\x00\x10\x00\x80\x00\x00\x80\x5f\x9b\x34\xfb\x0f\x01\x15COM auf Handy an COM5\x15\x04\x04\x00\x00\x00\x00\x18\x03\x03\x04\x02\x52'
seed port_record_fuzz win9x '\x01\x80\x03\x06\xff\xff\xff\xff\xff\xff\x91\x01\x03COM\x17\x01\x04COM5\x95\x04\x04\x01\x00\x00\x00\x23Foo\x02\x02ab'

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in "${targets[@]}"; do
  echo "Fuzzing $target for ${seconds} s"
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build/fuzz/$target-" "build/fuzz/corpus/$target"
done
echo "Fuzzing found nothing"
