#!/usr/bin/env bash
# Configures and builds one variant: release (default), debug, asan or tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
variant=${1:-release}
bash scripts/setup.sh
cmake --preset "$variant" >/dev/null
cmake --build "build/$variant" -j "$(nproc)"
