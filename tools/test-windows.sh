#!/usr/bin/env bash
# Cross-builds the back-end, velmoractl.exe, velmora.exe (when the WebView2 SDK was fetched)
# and the tests for Windows (mingw-w64)
# and runs the tests under Wine. Called by tools/test.sh; runs on its own as well.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
build="${VELMORA_WINDOWS_BUILD_DIR:-$here/build-win}"
# VELMORA_JOBS caps the build and test jobs (a shared machine); all cores otherwise.
jobs="${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
start=$(date +%s)

# Debian installs wine64 and wineserver under /usr/lib/wine.
export PATH="$PATH:/usr/lib/wine"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
# No Mono/Gecko installer prompts: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake --preset windows -B "$build" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs"

# Wine's desktop belongs to the first program of a session, and a desktop made without a
# display leaves every later window of that session without a driver (error 1400). So every
# Wine program of the run draws on one display, and the session the build started (test
# discovery and asset embedding run without one) ends before the tests start.
xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
if command -v Xvfb >/dev/null 2>&1; then
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
  xvfb_pid=$!
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number" VELMORA_WINE_DISPLAY=":$number"
fi
mkdir -p "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 || true
wine64 wineboot -i >/dev/null 2>&1 || true
wineserver -w
# One wineserver for the whole run (each test would otherwise start and wait for its own),
# stopped however the tests end.
wineserver -p10
wine64 cmd /c exit >/dev/null 2>&1 || true
(cd "$build" && ctest --output-on-failure -j"$jobs")
echo "[velmora] Windows build and tests under Wine: $(( $(date +%s) - start )) s"
