#!/usr/bin/env bash
# Starts Velmora:  tools/launch.sh PATH/TO/velmora
# With a display (DISPLAY or WAYLAND_DISPLAY) it simply runs the program. Without one it
# starts a virtual X server and a session bus, runs Velmora there, waits for the page to
# load, writes a screenshot beside the program and keeps running until Ctrl+C, which (or a
# signal to this script alone) ends everything it started: the program, the bus, the X server.
set -euo pipefail
bin="${1:?usage: tools/launch.sh PATH/TO/velmora}"
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin"
fi

for tool in Xvfb dbus-daemon import; do
  command -v "$tool" >/dev/null || { echo "[launch] $tool is missing; run tools/install-deps.sh" >&2; exit 1; }
done

out_dir="$(dirname "$bin")"
shot="$out_dir/velmora-screenshot.png"
log="$out_dir/velmora-run.log"

# A runtime folder of the run's own: whatever a service would put under XDG_RUNTIME_DIR
# (a bus socket, a document portal's mount) goes with the run.
run_dir="$(mktemp -d "${TMPDIR:-/tmp}/velmora-run.XXXXXX")"
chmod 700 "$run_dir"

n=99
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=""
bus_pid=""
stop() {
  local pid="$1"
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}
cleanup() {
  trap - INT TERM HUP
  stop "$app_pid"
  stop "$bus_pid"
  stop "$xvfb_pid"
  wait 2>/dev/null || true
  # A FUSE mount left in the runtime folder would keep it; unmount before removing it.
  if command -v fusermount >/dev/null 2>&1; then
    { grep -o " $run_dir/[^ ]*" /proc/mounts 2>/dev/null || true; } | while read -r m; do fusermount -u -z "$m" 2>/dev/null || true; done
  fi
  rm -rf "$run_dir" 2>/dev/null || true
}
trap cleanup EXIT
trap 'echo; echo "[launch] stopping Velmora"; exit 0' INT TERM HUP

for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
[ -e "/tmp/.X11-unix/X$n" ] || { echo "[launch] the virtual X server did not start" >&2; exit 1; }
export DISPLAY=":$n"

# The bridge trace tells when the page has answered its first command, and the bench mark
# when the first profile list has been painted. Nobody uses accessibility on this display.
: > "$log"
# A session bus of the run's own that starts no services (no accessibility bus, no portals),
# so that nothing outlives the run behind its back; dbus-run-session left its bus running
# when only this script was signalled.
cat > "$run_dir/bus.conf" <<BUSCONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$run_dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
BUSCONF
dbus-daemon --config-file="$run_dir/bus.conf" --nofork --print-address=1 > "$run_dir/bus.address" 2>>"$log" &
bus_pid=$!
for _ in $(seq 100); do [ -s "$run_dir/bus.address" ] && break; sleep 0.05; done
[ -s "$run_dir/bus.address" ] || { echo "[launch] the session bus did not start" >&2; exit 1; }
DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$run_dir/bus.address")"
export DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$run_dir"

NO_AT_BRIDGE=1 GTK_A11Y=none VELMORA_DEBUG_BRIDGE=1 VELMORA_BENCH=1 "$bin" 2>>"$log" &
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
