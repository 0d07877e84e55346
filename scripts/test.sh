#!/usr/bin/env bash
# Installs what is missing, builds one variant (release by default) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
variant=${1:-release}
bash scripts/build.sh "$variant"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "build/$variant" --output-on-failure -j "$(nproc)"
