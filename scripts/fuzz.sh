#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined sanitizers) in build/fuzz and
# runs each for a bounded time (FUZZ_SECONDS, default 60). A crash, leak or sanitizer report
# makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
targets=(link_fuzz text_fuzz)

bash scripts/setup.sh
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVORNIK_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]}"

# Seeds: documented messages, so that the runs start inside the routes. The first byte of a
# link_fuzz input is the piece size, the rest the stream.
seed() {
  local dir=build/fuzz/corpus/$1
  mkdir -p "$dir"
  printf "$3" >"$dir/$2"
}
seed link_fuzz stack_state '\x03\x03\xf6\x00\x01\x01'
seed link_fuzz read_bd_addr '\x05\x03\xed\x00\x0c\x0e\x0a\x01\x09\x10\x00\x11\x22\x33\x44\x55\x66'
seed link_fuzz remote_name '\x3f\x03\xed\x00\x0e\x07\xff\x00\x11\x22\x33\x44\x55\x66Phone'
seed link_fuzz inquiry_result '\x01\x03\xed\x00\x11\x02\x0f\x01\x11\x22\x33\x44\x55\x66\x01\x00\x00\x0c\x01\x02\x34\x12'
seed link_fuzz hcrp '\x10\x03\xff\x00\x11\x01\x00\x00\x11\x25\x00\x00\x10\x00\x80\x00\x00\x80\x5f\x9b\x34\xfb'
seed text_fuzz mueller '\x06M\xfcller'
seed text_fuzz umlaut '\x06\xc3\xa4bc'

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in "${targets[@]}"; do
  echo "Fuzzing $target for ${seconds} s"
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build/fuzz/$target-" "build/fuzz/corpus/$target"
done
echo "Fuzzing found nothing"
