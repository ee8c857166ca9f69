#!/usr/bin/env bash
# Runs the usage benchmark with the pinned ccusage beside it (installed here on first use).
#   bench/usage_bench.sh [BUILD_DIR] [FOLDER] [MIB]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
if [ ! -x "$here/bench/ccusage/node_modules/.bin/ccusage" ]; then
  (cd "$here/bench/ccusage" && npm ci --no-audit --no-fund --loglevel=error)
fi
cmake --build "$build" --target velmora_usage_bench >/dev/null
exec "$build/bench/velmora_usage_bench" "${2:-}" "${3:-1024}"
