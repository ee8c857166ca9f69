#!/usr/bin/env bash
# The page leaves while the window stays hidden, under Xvfb and a private session bus:
#   residency_test.sh PATH/TO/velmora PATH/TO/x_close_window PATH/TO/fake_app
# Started hidden (at login), no web engine runs until the window is first shown, which a
# second start asks for; the page built then draws the list. With the release delay
# shortened (VELMORA_PAGE_RELEASE_MS, a test-hooks build): hidden, the web process ends; the
# tray menu still lists the recent profiles; "launch-last" and a tray launch item start the
# profile without a page; showing builds the page again, which
# asks for and draws the list; "Check for updates" reaches the page built for it.
set -uo pipefail
if [ -z "${VELMORA_DISPLAY_TEST_BUS:-}" ]; then
  export VELMORA_DISPLAY_TEST_BUS=1
  exec dbus-run-session --config-file="$(dirname "$0")/support/session-bus.conf" -- bash "$0" "$@"
fi
velmora="${1:?velmora path}"
closer="${2:?x_close_window path}"
fake_app="$(realpath "${3:?fake app path}")"

support="$(dirname "$0")/support"
# shellcheck source=support/display_lib.sh
source "$support/display_lib.sh"
# The instances this test started, found by their private folder, end with the rest.
end_instances() {
  for p in $(pgrep -f -- "--user-data-dir=$tmp/"); do kill "$p" 2>/dev/null; done
  cleanup
}
trap end_instances EXIT

log_count() { grep -cF -- "$1" "$log"; }
log_count_above() { [ "$(log_count "$1")" -gt "$2" ]; }
# The WebKit web process among the program's descendants.
web_processes() {
  ps -e -o pid=,ppid=,comm= | awk -v root="$app_pid" '
    { parent[$1] = $2; name[$1] = $3 }
    END { for (p in parent) { q = p; while (q in parent && q != root && q > 1) q = parent[q]; if (q == root && name[p] ~ /^WebKitWebProces/) n++ } print n + 0 }'
}
no_web_process() { [ "$(web_processes)" = "0" ]; }
# Any process started by the program (web, network), from the kernel's list of children.
no_child_process() { [ -z "$(cat /proc/"$app_pid"/task/*/children 2>/dev/null | tr -d ' \n')" ]; }
stays_without_engine() { # for $1 seconds: no child process and no view created
  for _ in $(seq $(($1 * 10))); do
    no_child_process && ! grep -qF 'bench view-created' "$log" || return 1
    sleep 0.1
  done
}
has_web_process() { [ "$(web_processes)" != "0" ]; }
instance_running() { pgrep -f -- "--user-data-dir=$1" >/dev/null; }
# The program's connection on the session bus that exports the tray menu (sets bus_name).
bus_name=""
find_tray_menu() { bus_name="$(menu_owner "$app_pid")"; }

# A private home: a desktop profile "Desk" (last launched) and a second one, "Other", whose
# application stands in as "claude-desktop" on PATH.
mkdir -p "$tmp/bin"
ln -s "$fake_app" "$tmp/bin/claude-desktop"
export PATH="$tmp/bin:$PATH"
desk_id="5d2c8e41-7a9b-4c3d-8e1f-0a2b3c4d5e61"
other_id="6e3d9f52-8bac-4d4e-9f20-1b3c4d5e6f72"
desk_dir="$XDG_CONFIG_HOME/Velmora/Profiles/claude/Desk"
other_dir="$XDG_CONFIG_HOME/Velmora/Profiles/claude/Other"
cat > "$XDG_CONFIG_HOME/Velmora/profiles.json" <<JSON
[
  {"id": "$desk_id", "appKind": "claude", "name": "Desk", "color": "blue", "dataDir": "$desk_dir",
   "generatedAppPath": null, "createdAt": "2024-05-01T10:00:00Z", "lastLaunchedAt": "2024-05-02T09:30:00Z"},
  {"id": "$other_id", "appKind": "claude", "name": "Other", "color": "gray", "dataDir": "$other_dir",
   "generatedAppPath": null, "createdAt": "2024-05-01T11:00:00Z", "lastLaunchedAt": "2024-05-01T12:00:00Z"}
]
JSON
cat > "$XDG_CONFIG_HOME/Velmora/preferences.json" <<JSON
{"theme": "system", "autoGenerateWrappers": false, "language": "en", "firstRunCompleted": true,
 "globalShortcutsEnabled": true, "lastLaunchedProfileId": "$desk_id", "autoPurgeCacheOnStop": false}
JSON

start_xvfb
# The panel's tray host: without one, closing minimises instead of hiding.
start_tray_host "$tmp/watcher.log"

log="$tmp/velmora.log"
VELMORA_PAGE_RELEASE_MS=1500 VELMORA_BENCH=1 VELMORA_DEBUG_BRIDGE=1 "$velmora" --hidden 2>"$log" &
app_pid=$!
end_at_exit "$app_pid"

# 1. Started hidden: the tray is up, yet no page and no web engine process, well past the
#    moment a page would have been built; then a second start shows the window, whose page
#    is built for it and draws the list.
check "a --hidden start puts its menu in the tray" wait_for 15 find_tray_menu
check "a --hidden start runs no web engine process until shown" stays_without_engine 3
check "  ... and shows no window" window_hidden
VELMORA_BENCH='' VELMORA_DEBUG_BRIDGE='' timeout 20 "$velmora" >/dev/null 2>&1
check "a second start hands over to the hidden one and exits 0" test $? -eq 0
check "  ... the window shows" wait_for 5 window_shown
check "  ... its page is built and draws the profile list" wait_for 30 log_count_above 'bench list-drawn' 0
check "  ... with its web process" has_web_process
sleep 2
check "a shown window keeps its page" has_web_process

# 2. Hidden past the delay: the page is released and its web process ends.
"$closer" "$(visible_window)"
wait_for 5 window_hidden
check "hidden, the page is released" wait_for 10 log_count_above '[velmora] page released' 0
check "the web process ends" wait_for 10 no_web_process
kill -0 "$app_pid" 2>/dev/null && ok "the program stays" || bad "the program stays"
# WebKit's system memory monitor would wake the hidden program every few seconds.
check "no memory monitor thread wakes the hidden program" bash -c "! cat /proc/$app_pid/task/*/comm | grep -qx PressureMonitor"

# 3. The tray menu still lists the recent profiles.
# The menu is rebuilt after each launch, with new item ids: menu_click reads it each time.
labels="$([ -n "$bus_name" ] && menu_labels "$bus_name")"
check "without a page the tray menu lists the recent profiles (got '$labels')" \
  test "$labels" = "Show Velmora|Recently used|Claude · Desk|Claude · Other|Check for updates|Quit Velmora"

# 4. Shift+Super+L without a page: the last launched profile starts; the window shows and
#    builds the page again, which asks for the list and draws it.
drawn="$(log_count 'bench list-drawn')"
requests="$(log_count '[velmora] request list_profiles')"
xdotool key shift+super+l
check "launch-last without a page starts the last launched profile" wait_for 10 instance_running "$desk_dir"
check "the shortcut shows the window" wait_for 5 window_shown
check "showing builds the page again" wait_for 10 log_count_above '[velmora] page built again' 0
check "the new page asks for the list" wait_for 30 log_count_above '[velmora] request list_profiles' "$requests"
check "the new page draws the list" wait_for 30 log_count_above 'bench list-drawn' "$drawn"
check "the new page has its web process" has_web_process
# The page's frames come as shared memory: the program's own process, which stays in the
# tray, loads no GL driver (GLX probe, EGL display), neither at start nor for a new page.
check "the program's own process has no GL driver loaded" bash -c "! grep -qE '/dri/|_mesa\\.so|libLLVM' /proc/$app_pid/maps"

# 5. A tray launch item without a page starts that profile.
"$closer" "$(visible_window)"
wait_for 5 window_hidden
wait_for 10 no_web_process
check "a tray launch item without a page starts its profile" menu_click "$bus_name" 'Claude · Other'
check "  ... the instance runs" wait_for 10 instance_running "$other_dir"
check "  ... and the window shows" wait_for 5 window_shown

# 6. "Check for updates" without a page: the page built for it gets the event and checks.
released="$(log_count '[velmora] page released')"
"$closer" "$(visible_window)"
wait_for 5 window_hidden
wait_for 10 log_count_above '[velmora] page released' "$released"
wait_for 10 no_web_process
menu_click "$bus_name" 'Check for updates'
check "Check for updates without a page reaches the new page" wait_for 30 log_count_above '[velmora] request check_for_update' 0
check "  ... and the window shows" wait_for 5 window_shown

kill -0 "$app_pid" 2>/dev/null && ok "the program is still running" || bad "the program is still running"
finish "$log"
