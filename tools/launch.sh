#!/usr/bin/env bash
# Starts Velmora:  tools/launch.sh PATH/TO/velmora
# With a display (DISPLAY or WAYLAND_DISPLAY) it simply runs the program. Without one it
# starts a virtual X server and a session bus, runs Velmora there, waits for the page to
# load, writes a screenshot beside the program and keeps running until Ctrl+C.
set -euo pipefail
bin="${1:?usage: tools/launch.sh PATH/TO/velmora}"
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin"
fi

for tool in Xvfb dbus-run-session import; do
  command -v "$tool" >/dev/null || { echo "[launch] $tool is missing; run tools/install-deps.sh" >&2; exit 1; }
done

out_dir="$(dirname "$bin")"
shot="$out_dir/velmora-screenshot.png"
log="$out_dir/velmora-run.log"

n=99
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'echo; echo "[launch] stopping Velmora"; exit 0' INT TERM

for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
[ -e "/tmp/.X11-unix/X$n" ] || { echo "[launch] the virtual X server did not start" >&2; exit 1; }
export DISPLAY=":$n"

# The bridge trace tells when the page has answered its first command, and the bench mark
# when the first profile list has been painted. Nobody uses accessibility on this display.
: > "$log"
NO_AT_BRIDGE=1 VELMORA_DEBUG_BRIDGE=1 VELMORA_BENCH=1 dbus-run-session -- "$bin" 2>>"$log" &
app_pid=$!

loaded=""
for _ in $(seq 600); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "[launch] Velmora ended early; its output:" >&2
    cat "$log" >&2
    wait "$app_pid" || exit $?
    exit 1
  fi
  if grep -q '^\[velmora\] bench list-drawn' "$log"; then loaded=1; break; fi
  sleep 0.1
done
if [ -z "$loaded" ] && grep -q '^\[velmora\] command .* -> ' "$log"; then loaded=1; fi
sleep 0.5  # let later replies of the start-up paint too
import -window root "$shot"

echo "[launch] Velmora is running on the virtual display $DISPLAY (no display was found)."
if [ -n "$loaded" ]; then
  echo "[launch] The page loaded; a screenshot of the window is in: $shot"
else
  echo "[launch] The page did not answer within 60 s; screenshot so far: $shot"
fi
echo "[launch] Another screenshot:  DISPLAY=$DISPLAY import -window root shot.png"
echo "[launch] Its diagnostic output: $log"
echo "[launch] Press Ctrl+C to stop."
wait "$app_pid"
