#!/usr/bin/env bash
# Builds Velmora and runs every test: back-end units and integration (ctest), display
# tests under Xvfb, the page's tests (Vitest) and the end-to-end suite.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
tools/install-deps.sh
build="${VELMORA_BUILD_DIR:-$here/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

# Includes only point down a layer; cheap, so it fails before the long build.
tools/check-layers
if [ -f ui/package.json ]; then
  (cd ui && npm run --silent lint && npm run --silent build)
fi
# The test hooks let the tests point the updater at a loopback server and their own key.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TEST_HOOKS=ON >/dev/null
cmake --build "$build" -j"$jobs"
(cd "$build" && ctest --output-on-failure -j"$jobs")
if [ -f ui/package.json ]; then
  (cd ui && npm run --silent test)
fi
# The Debian package, installed with apt-get as a user would and removed again.
tools/deb-check.sh "$build"

# The Windows build: the back-end, velmoractl.exe and their tests, cross-built with
# mingw-w64 and run under Wine in a prefix of the build's own. VELMORA_SKIP_WINDOWS=1 skips it.
if [ "${VELMORA_SKIP_WINDOWS:-0}" != 1 ]; then
  tools/test-windows.sh
fi
echo "[velmora] all tests passed"
