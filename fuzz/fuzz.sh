#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, build dir build-fuzz or $VELMORA_FUZZ_BUILD_DIR)
# and runs each in turn:
#   fuzz/fuzz.sh MINUTES          MINUTES in all, shared equally between the targets
#   fuzz/fuzz.sh --seconds N      N seconds per target (tools/test.sh uses 15)
# Prints per target the executions and the crashes (crash, leak, timeout and out-of-memory
# inputs), and a total. Each target starts from its seeds (fuzz/corpus/<target>) plus what
# earlier runs found (build-fuzz/corpus/<target>); failing inputs are written to
# build-fuzz/artifacts/<target>/ (copy them to fuzz/regressions/<target>/ to keep them).
# Exit status 1 when any target crashed.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
usage() { echo "usage: fuzz/fuzz.sh MINUTES | fuzz/fuzz.sh --seconds SECONDS_PER_TARGET" >&2; exit 2; }
per_target=""
case "${1:-}" in
  --seconds) per_target="${2:-}"; [[ "$per_target" =~ ^[0-9]+$ ]] || usage ;;
  "") usage ;;
  *) [[ "$1" =~ ^[0-9]+$ ]] || usage; minutes="$1" ;;
esac
build="${VELMORA_FUZZ_BUILD_DIR:-$here/build-fuzz}"
jobs="${VELMORA_JOBS:-2}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
(cd "$here" && cmake --preset fuzz -B "$build" "${launcher[@]}" >/dev/null) || exit 1
cmake --build "$build" -j"$jobs" --target velmora_fuzzers >/dev/null || { echo "fuzz build failed" >&2; exit 1; }

targets=()
for t in "$here"/fuzz/fuzz_*.cpp; do
  name="$(basename "$t" .cpp)"
  [ -x "$build/fuzz/$name" ] && targets+=("$name")
done
[ "${#targets[@]}" -gt 0 ] || { echo "no fuzz targets built" >&2; exit 1; }
if [ -z "$per_target" ]; then
  per_target=$(( minutes * 60 / ${#targets[@]} ))
  [ "$per_target" -ge 1 ] || per_target=1
fi

total_runs=0
total_crashes=0
printf '%-24s %12s %8s\n' target executions crashes
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  before=$(find "$artifacts" -type f | wc -l)
  log="$build/fuzz-$name.log"
  # -timeout: one input taking 10 s is a hang; the seeds are read but never written to.
  (cd "$build" && "$build/fuzz/$name" -max_total_time="$per_target" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$here/fuzz/corpus/$name") >"$log" 2>&1
  runs=$(grep -oE '^stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1)
  [ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+' "$log" | tr -d '#' | tail -1)
  runs=${runs:-0}
  crashes=$(( $(find "$artifacts" -type f | wc -l) - before ))
  printf '%-24s %12s %8s\n' "$name" "$runs" "$crashes"
  if [ "$crashes" -gt 0 ]; then
    grep -E 'ERROR|SUMMARY|velmora fuzz' "$log" | head -5 | sed 's/^/    /'
    echo "    log: $log"
  fi
  total_runs=$(( total_runs + runs ))
  total_crashes=$(( total_crashes + crashes ))
done
printf '%-24s %12s %8s\n' total "$total_runs" "$total_crashes"
echo "(${per_target} s per target)"
[ "$total_crashes" -eq 0 ]
