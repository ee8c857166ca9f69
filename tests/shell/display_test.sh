#!/usr/bin/env bash
# Display tests of the real program under Xvfb and a private session bus:
#   display_test.sh PATH/TO/velmora PATH/TO/x_close_window
# With a tray host on the desktop (a stand-in StatusNotifier watcher): the window opens and
# the page's first command reaches the back-end; closing hides the window and the process
# stays; Shift+Super+L sends "global-shortcut" "launch-last"; clicking tray items over D-Bus
# sends "tray-action"; the quit item ends the process with status 0.
set -uo pipefail
if [ -z "${VELMORA_DISPLAY_TEST_BUS:-}" ]; then
  export VELMORA_DISPLAY_TEST_BUS=1
  exec dbus-run-session --config-file="$(dirname "$0")/support/session-bus.conf" -- bash "$0" "$@"
fi
velmora="${1:?velmora path}"
closer="${2:?x_close_window path}"
support="$(dirname "$0")/support"
# shellcheck source=support/display_lib.sh
source "$support/display_lib.sh"
log_has() { grep -qF -- "$1" "$log"; }

# A private home with two profiles; "Work" was launched, "Spare" never was.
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

start_xvfb
# The panel's tray host: without one, closing minimises instead of hiding.
start_tray_host "$tmp/watcher.log"

log="$tmp/velmora.log"
VELMORA_DEBUG_BRIDGE=1 "$velmora" 2>"$log" &
app_pid=$!
end_at_exit "$app_pid"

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
if wait_for 5 window_hidden && sleep 0.5 && alive "$app_pid"; then ok "close hides the window and the process stays"; else bad "close hides the window and the process stays"; fi

# 3. Shift+Super+L while hidden: window back, "global-shortcut" with "launch-last".
xdotool key shift+super+l
if wait_for 5 log_has '[velmora] event global-shortcut "launch-last"'; then ok "Shift+Super+L sends global-shortcut launch-last"; else bad "Shift+Super+L sends global-shortcut launch-last"; fi
if wait_for 5 window_shown; then ok "the shortcut shows the hidden window"; else bad "the shortcut shows the hidden window"; fi
xdotool key shift+super+p
if wait_for 5 log_has '[velmora] event global-shortcut "toggle-app"'; then ok "Shift+Super+P sends global-shortcut toggle-app"; else bad "Shift+Super+P sends global-shortcut toggle-app"; fi

# 4. The tray menu over D-Bus (com.canonical.dbusmenu).
bus_name="$(menu_owner "$app_pid")"
labels="$([ -n "$bus_name" ] && menu_labels "$bus_name")"
expected_labels="Show Velmora|Recently used|Claude CLI · Work|Codex · Spare|Check for updates|Quit Velmora"
if [ "$labels" = "$expected_labels" ]; then ok "tray menu items"; else bad "tray menu items (got '$labels')"; fi

"$closer" "$(visible_window)"
wait_for 5 window_hidden
if [ -n "$bus_name" ] && menu_click "$bus_name" 'Claude CLI · Work' &&
   wait_for 5 log_has "[velmora] event tray-action {\"kind\":\"launch-profile\",\"payload\":\"$work_id\"}"; then
  ok "clicking a Recently used item sends tray-action launch-profile with its id"
else
  bad "clicking a Recently used item sends tray-action launch-profile with its id"
fi
if wait_for 5 window_shown; then ok "the tray item shows the window"; else bad "the tray item shows the window"; fi
if [ -n "$bus_name" ] && menu_click "$bus_name" 'Check for updates' &&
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
status=""
if [ -n "$bus_name" ] && menu_click "$bus_name" 'Quit Velmora' && wait_for 10 gone "$app_pid"; then
  wait "$app_pid"; status=$?
fi
app_pid=""
if [ "$status" = "0" ]; then ok "Quit Velmora ends the process with status 0"; else bad "Quit Velmora ends the process with status 0 (status '$status')"; fi

finish "$log"
