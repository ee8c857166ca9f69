# shellcheck shell=bash
# $velmora is the program under test, set by the script that sources this file; $status is
# read there after quit_by_menu.
# shellcheck disable=SC2154,SC2034
# Shared by the real-desktop tests (sourced): test_lib.sh, and a private home, runtime folder
# and session bus for each scenario.
# shellcheck source=../shell/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shell/support/test_lib.sh"

# A private home and runtime folder: nothing of the machine's user is read or written.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
  XDG_CACHE_HOME="$tmp/home/.cache" XDG_STATE_HOME="$tmp/home/.local/state" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Velmora" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export VELMORA_UPDATE_ENDPOINT="http://127.0.0.1:9/latest.json"
unset DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN
export NO_AT_BRIDGE=1 GTK_A11Y=none

# start_bus NAME: a private bus (session or system) that activates nothing by itself, so
# every service on it is one that the scenario started; its address goes into the
# environment (DBUS_SESSION_BUS_ADDRESS or DBUS_SYSTEM_BUS_ADDRESS). Not in a subshell:
# the daemon must be ended with the others.
start_bus() {
  local name="$1"
  mkdir -p "$tmp/$name-services"
  cat >"$tmp/$name.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$name</type>
  <listen>unix:path=$tmp/$name-bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$tmp/$name-services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$tmp/$name.conf" --nofork --nopidfile >"$tmp/$name-bus.out" 2>&1 &
  end_at_exit $!
  wait_for 10 test -S "$tmp/$name-bus" || give_up "the private $name bus did not start"
  if [ "$name" = system ]; then export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$tmp/$name-bus"
  else export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/$name-bus"; fi
}

bus_has() { gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true; }
# The watcher's list of items holds one of process PID's.
item_registered() {
  local owner
  owner="$(menu_owner "$1")" || return 1
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null |
    grep -qF "$owner"
}
no_gtk_criticals() { ! grep -qE -- '-CRITICAL \*\*|Gtk-WARNING \*\*' "$1"; }

# start_velmora LOG ARGS...: the program under test, its output in LOG; sets $app.
start_velmora() {
  local log="$1"; shift
  VELMORA_DEBUG_BRIDGE=1 "$velmora" "$@" >"$log" 2>&1 &
  app=$!
  end_at_exit "$app"
}
# later_start LOG ARGS...: a further start, which hands over to the first one; prints its
# exit status ("timeout" when it did not end within 15 s).
later_start() {
  local log="$1"; shift
  "$velmora" "$@" >>"$log" 2>&1 &
  local pid=$!
  if wait_for 15 gone "$pid"; then wait "$pid"; echo $?; else kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; echo timeout; fi
}
# quit_by_menu: "Quit Velmora" in the tray menu; sets $status to the exit status ("timeout"
# when the process did not end within 10 s). Not in a subshell: only this shell can wait.
quit_by_menu() {
  local owner
  status="no menu"
  owner="$(menu_owner "$app")" || return 0
  # The program may end before it answers the click: only its end counts.
  menu_click "$owner" 'Quit Velmora' || true
  if wait_for 10 gone "$app"; then wait "$app"; status=$?; else status=timeout; fi
}
show_by_menu() { local owner; owner="$(menu_owner "$app")" && menu_click "$owner" 'Show Velmora'; }
need() { # need PROGRAM...: stops with a clear word when the install step was not run
  local p
  for p in "$@"; do
    command -v "$p" >/dev/null 2>&1 || [ -x "$p" ] ||
      { echo "FAIL: $p is missing; tools/install-deps.sh installs it"; echo "0 passed, 1 failed"; exit 1; }
  done
}
