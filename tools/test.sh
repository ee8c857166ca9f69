#!/usr/bin/env bash
# Builds Velmora and runs its tests, in named stages:
#   tools/test.sh fast        layers, format, shell-script and clang-tidy checks, the page's
#                             lint and build, the main build (warnings are errors), the
#                             back-end's unit and integration tests (ctest) and the page's
#                             tests (Vitest): a few minutes on a warm build
#   tools/test.sh full        fast, then the rest of the main build's tests (concurrency,
#                             display tests under Xvfb, end-to-end), the shell against real
#                             KDE, GNOME and X11 components, the Debian package installed
#                             and removed, the Windows build under Wine, and velmoractl
#                             against the pinned real CLIs (tests/real-cli)
#   tools/test.sh hardening   the back-end's unit and integration tests again under
#                             AddressSanitizer + UndefinedBehaviorSanitizer (build-asan), and
#                             each fuzz target for 15 s (build-fuzz)
#   tools/test.sh             all of them: full, then hardening
# VELMORA_SKIP_WINDOWS=1 leaves the Windows build out, VELMORA_SKIP_HARDENING=1 the
# hardening stage out of a run of all. A new stage is one stage_NAME function below and its
# name in the case at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
build="${VELMORA_BUILD_DIR:-$here/build}"
# VELMORA_JOBS caps the build and test jobs (a shared machine); all cores otherwise.
jobs="${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Worktrees and clean clones at other paths share the cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
fi

stage_fast() {
  local start=$SECONDS
  # Includes only point down a layer; cheap, so it fails before the long build.
  tools/check-layers
  # The sources are in the house style (.clang-format; tools/check-format --fix applies it).
  tools/check-format
  # The shell scripts pass shellcheck (.shellcheckrc).
  tools/check-shell
  if [ -f ui/package.json ]; then
    (cd ui && npm run --silent lint && npm run --silent build)
  fi
  # The default preset: RelWithDebInfo with line tables (-g1, enough for a failing test's
  # backtrace) and the test hooks that point the updater at a loopback server.
  cmake --preset default -B "$build" "${launcher[@]}" >/dev/null
  # clang-tidy's checks (.clang-tidy) over the sources, from the compile commands just written.
  tools/check-tidy "$build"
  cmake --build "$build" -j"$jobs"
  (cd "$build" && ctest --output-on-failure -j"$jobs" -L 'unit|integration')
  if [ -f ui/package.json ]; then
    (cd ui && npm run --silent test)
  fi
  echo "[velmora] fast stage passed in $((SECONDS - start)) s"
}

# Expects the main build of stage_fast.
stage_full() {
  local start=$SECONDS
  # Everything the fast stage left out: concurrency, display and end-to-end.
  (cd "$build" && ctest --output-on-failure -j"$jobs" -LE 'unit|integration|realcli')
  tools/test-desktops.sh "$build"  # the shell against KDE's, GNOME's and an X11 session's own components
  # The Debian package, installed with apt-get as a user would and removed again.
  tools/deb-check.sh "$build"
  # The back-end, velmoractl.exe and their tests, cross-built with mingw-w64 and run under
  # Wine in a prefix of the build's own.
  if [ "${VELMORA_SKIP_WINDOWS:-0}" != 1 ]; then
    tools/test-windows.sh
  fi
  # velmoractl against the pinned real Claude Code and Codex CLIs (tests/real-cli), each
  # check in a network namespace of its own with only loopback; skipped with a message when
  # not root. At most four at once: each Codex session copies its daemon (400 MB).
  (cd "$build" && ctest --output-on-failure -j"$((jobs < 4 ? jobs : 4))" -L realcli)
  echo "[velmora] full stage passed in $((SECONDS - start)) s"
}

stage_hardening() {
  # The back-end and its tests with ASan + UBSan (-O1, no shell, no e2e): any report fails.
  local start=$SECONDS
  local asan="${VELMORA_ASAN_BUILD_DIR:-$here/build-asan}"
  cmake --preset asan -B "$asan" "${launcher[@]}" >/dev/null
  cmake --build "$asan" -j"$jobs" --target velmora_tests velmora_updater_tests
  (cd "$asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j"$jobs" -L 'unit|integration|concurrency')
  echo "[velmora] sanitizer suite passed in $((SECONDS - start)) s"
  # Each fuzz target 15 s from its seeds, then every kept failing input replayed.
  start=$SECONDS
  fuzz/fuzz.sh --seconds 15
  (cd "${VELMORA_FUZZ_BUILD_DIR:-$here/build-fuzz}" && ctest --output-on-failure -L fuzz)
  echo "[velmora] fuzzing passed in $((SECONDS - start)) s"
}

tools/install-deps.sh
case "${1:-all}" in
  fast) stage_fast ;;
  full) stage_fast; stage_full ;;
  hardening) stage_hardening ;;
  all)
    stage_fast
    stage_full
    if [ "${VELMORA_SKIP_HARDENING:-0}" != 1 ]; then stage_hardening; fi
    ;;
  *) echo "usage: tools/test.sh [fast|full|hardening]   (no argument: all)" >&2; exit 2 ;;
esac
echo "[velmora] ${1:-all} passed"
