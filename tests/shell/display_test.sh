#!/usr/bin/env bash
# Display tests of the real program under Xvfb and a private session bus:
#   display_test.sh PATH/TO/velmora PATH/TO/x_close_window
# With a tray host on the desktop (a stand-in StatusNotifier watcher): the window opens and
# the page's first command reaches the back-end; closing hides the window and the process stays; Shift+Super+L sends "global-shortcut" "launch-last"; clicking
# tray items over D-Bus sends "tray-action"; the quit item ends the process with status 0.
set -uo pipefail
if [ -z "${VELMORA_DISPLAY_TEST_BUS:-}" ]; then
  export VELMORA_DISPLAY_TEST_BUS=1
  exec dbus-run-session --config-file="$(dirname "$0")/support/session-bus.conf" -- bash "$0" "$@"
fi
velmora="${1:?velmora path}"
closer="${2:?x_close_window path}"
support="$(dirname "$0")/support"

tmp="$(mktemp -d)"
xvfb_pid=""
app_pid=""
watcher_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

passed=0
failed=0
ok() { echo "PASS: $1"; passed=$((passed + 1)); }
bad() { echo "FAIL: $1"; failed=$((failed + 1)); }
# wait_for SECONDS COMMAND...: true once the command succeeds.
wait_for() {
  local limit=$(($1 * 10)); shift
  for _ in $(seq "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
log_has() { grep -qF -- "$1" "$log"; }
visible_window() { xdotool search --onlyvisible --name '^Velmora$' | head -1; }
window_shown() { [ -n "$(visible_window)" ]; }
window_hidden() { [ -z "$(visible_window)" ]; }
alive() { kill -0 "$app_pid" 2>/dev/null; }

# A private home with two profiles; "Work" was launched, "Spare" never was.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Velmora" "$XDG_DATA_HOME"
work_id="3f8a2f7c-1b7e-4c2d-9a51-2c0e6d1f0a11"
spare_id="9b1c7e52-44d0-4f3b-8e6a-7d5f2a9c3b22"
cat > "$XDG_CONFIG_HOME/Velmora/profiles.json" <<JSON
[
  {
    "id": "$work_id",
    "appKind": "claude-cli",
    "name": "Work",
    "color": "blue",
    "dataDir": "$XDG_CONFIG_HOME/Velmora/Profiles/claude-code/Work",
    "generatedAppPath": null,
    "createdAt": "2024-05-01T10:00:00Z",
    "lastLaunchedAt": "2024-05-02T09:30:00Z"
  },
  {
    "id": "$spare_id",
    "appKind": "codex",
    "name": "Spare",
    "color": "gray",
    "dataDir": "$XDG_CONFIG_HOME/Velmora/Profiles/codex/Spare",
    "generatedAppPath": null,
    "createdAt": "2024-05-01T11:00:00Z",
    "lastLaunchedAt": null
  }
]
JSON

n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1440x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$n"
wait_for 10 test -e "/tmp/.X11-unix/X$n" || { echo "FAIL: Xvfb did not start"; echo "0 passed, 1 failed"; exit 1; }

# The panel's tray host: without one, closing minimises instead of hiding.
/usr/bin/python3 "$support/status_notifier_watcher.py" >"$tmp/watcher.log" 2>&1 &
watcher_pid=$!
wait_for 10 grep -q ready "$tmp/watcher.log" || { echo "FAIL: the stand-in tray host did not start"; echo "0 passed, 1 failed"; exit 1; }

log="$tmp/velmora.log"
VELMORA_DEBUG_BRIDGE=1 VELMORA_UPDATE_ENDPOINT="http://127.0.0.1:9/latest.json" "$velmora" 2>"$log" &
app_pid=$!

# 1. The window opens and the page's first command reaches the back-end and is answered.
if wait_for 20 window_shown; then ok "main window \"Velmora\" is shown"; else bad "main window is shown"; fi
if wait_for 30 grep -qE '^\[velmora\] command [a-z_]+ -> ' "$log"; then
  ok "the page's first command reached the back-end ($(grep -m1 -oE '^\[velmora\] command [a-z_]+' "$log" | cut -d' ' -f3))"
else
  bad "the page's first command reached the back-end"
fi
wid="$(visible_window)"
geometry="$(xdotool getwindowgeometry "$wid" 2>/dev/null | grep -o 'Geometry: .*')"
if [ "$geometry" = "Geometry: 1280x820" ]; then ok "window size 1280x820"; else bad "window size 1280x820 (got '$geometry')"; fi

# 2. Closing hides the window; the process stays.
"$closer" "$wid"
if wait_for 5 window_hidden && sleep 0.5 && alive; then ok "close hides the window and the process stays"; else bad "close hides the window and the process stays"; fi

# 3. Shift+Super+L while hidden: window back, "global-shortcut" with "launch-last".
xdotool key shift+super+l
if wait_for 5 log_has '[velmora] event global-shortcut "launch-last"'; then ok "Shift+Super+L sends global-shortcut launch-last"; else bad "Shift+Super+L sends global-shortcut launch-last"; fi
if wait_for 5 window_shown; then ok "the shortcut shows the hidden window"; else bad "the shortcut shows the hidden window"; fi
xdotool key shift+super+p
if wait_for 5 log_has '[velmora] event global-shortcut "toggle-app"'; then ok "Shift+Super+P sends global-shortcut toggle-app"; else bad "Shift+Super+P sends global-shortcut toggle-app"; fi

# 4. The tray menu over D-Bus (com.canonical.dbusmenu).
bus_name=""
for name in $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
                --method org.freedesktop.DBus.ListNames | grep -oE "':[0-9.]+'" | tr -d "'"); do
  pid="$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
           --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null | grep -oE '[0-9]+' | tail -1)"
  [ "$pid" = "$app_pid" ] || continue
  if gdbus introspect --session --dest "$name" --object-path /org/ayatana/NotificationItem/main/Menu 2>/dev/null | grep -q dbusmenu; then
    bus_name="$name"
  fi
done
menu_path=/org/ayatana/NotificationItem/main/Menu
layout=""
if [ -n "$bus_name" ]; then
  layout="$(gdbus call --session --dest "$bus_name" --object-path "$menu_path" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []')"
fi
item_id() { # the dbusmenu id of the item labelled $1
  printf '%s' "$layout" | grep -oE "\(([0-9]+), \{[^}]*'label': <'$1'>" | head -1 | grep -oE '^\([0-9]+' | tr -d '('
}
labels="$(printf '%s' "$layout" | grep -oE "'label': <'[^']*'>" | sed -E "s/'label': <'(.*)'>/\1/" | paste -sd '|')"
expected_labels="Show Velmora|Recently used|Claude CLI · Work|Codex · Spare|Check for updates|Quit Velmora"
if [ "$labels" = "$expected_labels" ]; then ok "tray menu items"; else bad "tray menu items (got '$labels')"; fi

click() { gdbus call --session --dest "$bus_name" --object-path "$menu_path" --method com.canonical.dbusmenu.Event -- "$1" clicked '<"">' 0 >/dev/null; }
work_item="$(item_id 'Claude CLI · Work')"
"$closer" "$(visible_window)"
wait_for 5 window_hidden
if [ -n "$work_item" ] && click "$work_item" &&
   wait_for 5 log_has "[velmora] event tray-action {\"kind\":\"launch-profile\",\"payload\":\"$work_id\"}"; then
  ok "clicking a Recently used item sends tray-action launch-profile with its id"
else
  bad "clicking a Recently used item sends tray-action launch-profile with its id"
fi
if wait_for 5 window_shown; then ok "the tray item shows the window"; else bad "the tray item shows the window"; fi
check_item="$(item_id 'Check for updates')"
if [ -n "$check_item" ] && click "$check_item" &&
   wait_for 5 log_has '[velmora] event tray-action {"kind":"check-updates","payload":null}'; then
  ok "Check for updates sends tray-action check-updates"
else
  bad "Check for updates sends tray-action check-updates"
fi

# The middle click of StatusNotifier hosts (SecondaryActivate) is routed to "Show Velmora".
"$closer" "$(visible_window)"
wait_for 5 window_hidden
if [ -n "$bus_name" ] && gdbus call --session --dest "$bus_name" --object-path /org/ayatana/NotificationItem/main \
     --method org.kde.StatusNotifierItem.SecondaryActivate -- 0 0 >/dev/null && wait_for 5 window_shown; then
  ok "the tray icon's secondary activation shows the window"
else
  bad "the tray icon's secondary activation shows the window"
fi

# 5. The quit item ends the process with status 0.
quit_item="$(item_id 'Quit Velmora')"
status=""
if [ -n "$quit_item" ] && click "$quit_item" && wait_for 10 bash -c "! kill -0 $app_pid 2>/dev/null"; then
  wait "$app_pid"; status=$?
fi
app_pid=""
if [ "$status" = "0" ]; then ok "Quit Velmora ends the process with status 0"; else bad "Quit Velmora ends the process with status 0 (status '$status')"; fi

if [ "$failed" -gt 0 ]; then
  echo "--- velmora output ---"
  grep -v '^dbus-daemon' "$log" | tail -40
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
