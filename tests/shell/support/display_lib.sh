# shellcheck shell=bash
# Shared by the display tests (sourced): test_lib.sh, a private home, a private X server and
# a stand-in tray host, and the main window's state.
# The caller re-executes itself under dbus-run-session first when it needs a session bus
# (with support/session-bus.conf: nothing of the machine is started on demand there).
# shellcheck source=test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"

# A private home for the program under $tmp.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Velmora" "$XDG_DATA_HOME"
export VELMORA_UPDATE_ENDPOINT="http://127.0.0.1:9/latest.json"

start_xvfb() {
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1440x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  end_at_exit $!
  export DISPLAY=":$n"
  wait_for 10 test -e "/tmp/.X11-unix/X$n" || { echo "FAIL: Xvfb did not start"; echo "0 passed, 1 failed"; exit 1; }
}

# start_tray_host LOG [--no-host]: the stand-in StatusNotifier watcher a desktop panel runs;
# with --no-host nothing displays the icons. Without a host closing minimises, not hides.
start_tray_host() {
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/status_notifier_watcher.py" "${@:2}" >"$1" 2>&1 &
  tray_host_pid=$!
  end_at_exit "$tray_host_pid"
  wait_for 10 grep -q ready "$1" || { echo "FAIL: the stand-in tray host did not start"; echo "0 passed, 1 failed"; exit 1; }
}

visible_window() { xdotool search --onlyvisible --name "^${1:-Velmora}\$" | head -1; }
window_shown() { [ -n "$(visible_window "$@")" ]; }
window_hidden() { [ -z "$(visible_window "$@")" ]; }
