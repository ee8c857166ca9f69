# Shared by the real-desktop tests (sourced): a private home, runtime folder and session bus
# for each scenario, every process started here ended by its id, waiting, results.
tmp="$(mktemp -d /tmp/velmora-desktop.XXXXXX)"
chmod 700 "$tmp"
pids_to_end=()
cleanup() {
  local i p
  exec 2>/dev/null  # a component that crashes on SIGTERM (gnome-shell does) is no finding
  for ((i = ${#pids_to_end[@]} - 1; i >= 0; i--)); do kill "${pids_to_end[i]}" 2>/dev/null; done
  for _ in $(seq 30); do
    local left=0
    for p in "${pids_to_end[@]}"; do kill -0 "$p" 2>/dev/null && left=1; done
    [ "$left" = 0 ] && break
    sleep 0.1
  done
  for p in "${pids_to_end[@]}"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
# started PID: the process is ended when the scenario ends, whatever happened.
started() { pids_to_end+=("$1"); }
stop() { # stop PID: ends one process now
  kill "$1" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}

passed=0
failed=0
ok() { echo "PASS: $1"; passed=$((passed + 1)); }
bad() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() { # check DESCRIPTION COMMAND...
  local what="$1"; shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}
# wait_for SECONDS COMMAND...: true once the command succeeds.
wait_for() {
  local limit=$(($1 * 10)); shift
  for _ in $(seq "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
give_up() { echo "FAIL: $1"; show_logs; echo "$passed passed, $((failed + 1)) failed"; exit 1; }
show_logs() {
  local f
  for f in "$tmp"/*.log; do
    [ -s "$f" ] || continue
    echo "--- $(basename "$f") ---"
    grep -v '^dbus-daemon' "$f" | tail -25
  done
}
finish() { # prints the logs on failure, the totals, and the status
  [ "$failed" -gt 0 ] && show_logs
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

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
  started $!
  wait_for 10 test -S "$tmp/$name-bus" || give_up "the private $name bus did not start"
  if [ "$name" = system ]; then export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$tmp/$name-bus"
  else export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/$name-bus"; fi
}

bus_has() { gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true; }
alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# The unique bus name of process PID that serves the tray menu (com.canonical.dbusmenu).
menu_owner() {
  local name pid
  # Usually the connection that holds the program's own name; else any of that process.
  name="$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetNameOwner io.velmora.Velmora 2>/dev/null | grep -oE ':[0-9.]+')"
  if [ -n "$name" ] && gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
       --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null | grep -qE "[( ]$1,"; then
    echo "$name"
    return 0
  fi
  for name in $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
                  --method org.freedesktop.DBus.ListNames | grep -oE "':[0-9.]+'" | tr -d "'"); do
    pid="$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
             --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null | grep -oE '[0-9]+' | tail -1)"
    [ "$pid" = "$1" ] || continue
    if gdbus introspect --session --dest "$name" --object-path /org/ayatana/NotificationItem/main/Menu 2>/dev/null | grep -q dbusmenu; then
      echo "$name"
      return 0
    fi
  done
  return 1
}
# menu_click OWNER LABEL: clicks the tray menu item with that label, as a tray host does.
menu_click() {
  local layout id
  layout="$(gdbus call --session --dest "$1" --object-path /org/ayatana/NotificationItem/main/Menu \
              --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []')" || return 1
  id="$(printf '%s' "$layout" | grep -oE "\(([0-9]+), \{[^}]*'label': <'$2'>" | head -1 | grep -oE '^\([0-9]+' | tr -d '(')"
  [ -n "$id" ] || return 1
  gdbus call --session --dest "$1" --object-path /org/ayatana/NotificationItem/main/Menu \
    --method com.canonical.dbusmenu.Event -- "$id" clicked '<"">' 0 >/dev/null
}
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
  started "$app"
}
page_answered() { grep -qE '^\[velmora\] command [a-z_]+ -> ' "$1"; }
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
