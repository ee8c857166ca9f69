#!/usr/bin/env bash
# Builds Velmora and runs every test: back-end units and integration (ctest), display
# tests under Xvfb, the page's tests (Vitest) and the end-to-end suite; then the back-end
# units and integration again under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan)
# and each fuzz target for 15 s (build-fuzz). VELMORA_SKIP_HARDENING=1 leaves those two out.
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
# Line tables (-g1) are enough for a failing test's backtrace and build a fifth quicker.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DVELMORA_TEST_HOOKS=ON >/dev/null
cmake --build "$build" -j"$jobs"
(cd "$build" && ctest --output-on-failure -j"$jobs")
tools/test-desktops.sh "$build"  # the shell against KDE's, GNOME's and an X11 session's own components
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

if [ "${VELMORA_SKIP_HARDENING:-0}" != 1 ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # The back-end and its tests with ASan + UBSan (-O1, no shell, no e2e): any report fails.
  start=$SECONDS
  asan="${VELMORA_ASAN_BUILD_DIR:-$here/build-asan}"
  cmake --preset asan -B "$asan" "${launcher[@]}" >/dev/null
  cmake --build "$asan" -j"$jobs" --target velmora_tests velmora_updater_tests
  (cd "$asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j"$jobs" -L 'unit|integration|concurrency')
  echo "[velmora] sanitizer suite passed in $((SECONDS - start)) s"
  # Each fuzz target 15 s from its seeds, then every kept failing input replayed.
  start=$SECONDS
  bench/fuzz.sh --seconds 15
  (cd "${VELMORA_FUZZ_BUILD_DIR:-$here/build-fuzz}" && ctest --output-on-failure -L fuzz)
  echo "[velmora] fuzzing passed in $((SECONDS - start)) s"
fi
echo "[velmora] all tests passed"
