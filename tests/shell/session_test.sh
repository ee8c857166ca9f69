#!/usr/bin/env bash
# Display tests of how the program lives in a desktop session (Xvfb, private session bus):
#   session_test.sh PATH/TO/velmora PATH/TO/x_close_window PATH/TO/x_iconify_requests
# One Velmora per session: a second start shows the first one's window (also when that one
# started hidden) and exits 0; a second "--hidden" start shows nothing and exits 0; without a
# session bus the program still starts. With no tray host, closing minimises the window and
# the process stays; once a host appears, closing hides it again.
set -uo pipefail
if [ -z "${VELMORA_DISPLAY_TEST_BUS:-}" ]; then
  export VELMORA_DISPLAY_TEST_BUS=1
  exec dbus-run-session --config-file="$(dirname "$0")/support/session-bus.conf" -- bash "$0" "$@"
fi
velmora="${1:?velmora path}"
closer="${2:?x_close_window path}"
iconify_requests="${3:?x_iconify_requests path}"
support="$(dirname "$0")/support"
# shellcheck source=support/display_lib.sh
source "$support/display_lib.sh"

start_xvfb
"$iconify_requests" >"$tmp/iconify.log" 2>&1 &
end_at_exit $!
wait_for 5 grep -q ready "$tmp/iconify.log"

log="$tmp/velmora.log"
# further_start SECONDS ARGS...: runs a further start and prints its exit status
# ("timeout" when it did not end in time).
further_start() {
  local limit="$1"; shift
  "$velmora" "$@" >>"$tmp/further.log" 2>&1 &
  local pid=$!
  if wait_for "$limit" gone "$pid"; then wait "$pid"; echo $?; else kill "$pid" 2>/dev/null; echo timeout; fi
}

# 1. The first start, hidden (as at login): no window.
"$velmora" --hidden 2>"$log" &
first=$!
end_at_exit "$first"
wait_for 20 bash -c "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner io.velmora.Velmora | grep -q true"
sleep 1
check "a hidden start shows no window" window_hidden

# 2. A second hidden start does nothing visible and exits 0.
status="$(further_start 15 --hidden)"
check "a second \"velmora --hidden\" exits 0 (status $status)" test "$status" = 0
sleep 1
check "... and shows no window" window_hidden
check "... and the first one still runs" alive "$first"

# 3. A second plain start shows the first one's window and exits 0.
status="$(further_start 15)"
check "a second \"velmora\" exits 0 (status $status)" test "$status" = 0
check "... and the first one's window is shown" wait_for 10 window_shown
check "... there is one window" test "$(xdotool search --onlyvisible --name '^Velmora$' | wc -l)" = 1
check "... and the first one still runs" alive "$first"

# 4. No tray host anywhere: closing minimises the window instead of hiding it.
wid="$(visible_window)"
"$closer" "$wid"
iconified() { grep -qi "^$(printf '0x%x' "$wid")\$" "$tmp/iconify.log"; }
check "close without a tray host asks to minimise the window" wait_for 5 iconified
sleep 0.5
check "... does not hide it" window_shown
check "... and the process stays" alive "$first"

# A watcher whose host is gone (a panel restarting) is no tray either.
start_tray_host "$tmp/watcher.log" --no-host
watcher=$tray_host_pid
: >"$tmp/iconify.log"
"$closer" "$wid"
check "close with a watcher but no host minimises" wait_for 5 iconified
check "... and does not hide" window_shown
kill "$watcher"; wait "$watcher" 2>/dev/null

# 5. A tray host appears later: closing hides again.
start_tray_host "$tmp/watcher2.log"
: >"$tmp/iconify.log"
"$closer" "$wid"
check "once a tray host is there, close hides the window" wait_for 5 window_hidden
sleep 0.5
check "... without minimising" bash -c "! grep -q . '$tmp/iconify.log'"
check "... and the process stays" alive "$first"

# 6. No session bus: no uniqueness, but the program starts.
DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus" "$velmora" 2>"$tmp/nobus.log" &
nobus=$!
end_at_exit "$nobus"
check "without a session bus a start still shows its window" wait_for 20 window_shown
sleep 1
check "... and keeps running" alive "$nobus"
check "... and says why it does not check for another Velmora" grep -q "no session bus" "$tmp/nobus.log"

finish "$log"
