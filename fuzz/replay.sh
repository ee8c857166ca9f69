#!/usr/bin/env bash
# Runs a fuzz target once over its seeds and kept failing inputs, without fuzzing: any
# crash, leak or timeout fails the test.
set -euo pipefail
target="$1"; shift
inputs=()
for d in "$@"; do
  if [ -d "$d" ] && [ -n "$(ls -A "$d")" ]; then inputs+=("$d"/*); fi
done
[ "${#inputs[@]}" -gt 0 ] || { echo "no inputs"; exit 0; }
exec "$target" -timeout=25 -rss_limit_mb=4096 "${inputs[@]}"
