#!/usr/bin/env bash
# Builds Velmora and starts it. Without a display it starts a virtual X server, waits for
# the page to load and writes a screenshot so the running app can be seen.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
# Only what the Linux program needs: the Windows build's SDK is not fetched for a run.
VELMORA_SKIP_WINDOWS=1 tools/install-deps.sh
build="${VELMORA_BUILD_DIR:-$here/build}"
if [ -f ui/package.json ]; then
  (cd ui && npm run --silent build)
fi
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target velmora velmoractl
exec "$here/tools/launch.sh" "$build/velmora"
