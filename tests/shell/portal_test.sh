#!/usr/bin/env bash
# Display test of the global shortcuts through the desktop's GlobalShortcuts portal (a
# stand-in on a private session bus, Xvfb):   portal_test.sh PATH/TO/velmora
# The program binds its two chords through the portal, and an Activated signal runs the
# chord's action (the hidden window shows, the page gets "global-shortcut"). A portal that
# declines leaves the shortcuts unavailable, which the program says.
set -uo pipefail
if [ -z "${VELMORA_DISPLAY_TEST_BUS:-}" ]; then
  export VELMORA_DISPLAY_TEST_BUS=1
  exec dbus-run-session --config-file="$(dirname "$0")/support/session-bus.conf" -- bash "$0" "$@"
fi
velmora="${1:?velmora path}"
support="$(dirname "$0")/support"
# shellcheck source=support/display_lib.sh
source "$support/display_lib.sh"

start_xvfb
start_portal() { # start_portal LOG [--refuse]
  /usr/bin/python3 "$support/shortcuts_portal.py" "${@:2}" >"$1" 2>&1 &
  portal=$!
  end_at_exit "$portal"
  wait_for 10 grep -q ready "$1" || { echo "FAIL: the stand-in portal did not start"; echo "0 passed, 1 failed"; exit 1; }
}
activate() {
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method io.velmora.test.Portal.Activate "$1" >/dev/null
}
log_has() { grep -qF -- "$1" "$log"; }

# 1. A portal that binds.
start_portal "$tmp/portal.log"
log="$tmp/velmora.log"
VELMORA_DEBUG_BRIDGE=1 "$velmora" --hidden 2>"$log" &
app=$!
end_at_exit "$app"
check "the program opens a shortcuts session with the portal" wait_for 20 grep -q '^session /' "$tmp/portal.log"
check "... and binds both chords with their triggers" \
  wait_for 10 grep -qx 'bound toggle-app=SHIFT+LOGO+p,launch-last=SHIFT+LOGO+l' "$tmp/portal.log"
check "... and says they are held" wait_for 10 log_has "[velmora] global shortcuts held through the desktop's portal"
check "the window starts hidden" window_hidden

# Started hidden there is no page yet: the chord's action is carried out without it.
activate launch-last
check "Activated \"launch-last\" shows the hidden window" wait_for 5 window_shown
wait_for 30 grep -qE '^\[velmora\] command [a-z_]+ -> ' "$log"  # the page built for it listens from here on
activate launch-last
check "Activated \"launch-last\" sends global-shortcut launch-last to the page" wait_for 5 log_has '[velmora] event global-shortcut "launch-last"'
activate toggle-app
check "Activated \"toggle-app\" sends global-shortcut toggle-app" wait_for 5 log_has '[velmora] event global-shortcut "toggle-app"'
xdotool key shift+super+l
sleep 1
check "the chord is not grabbed from X11 as well (one launch-last so far)" \
  test "$(grep -cF '[velmora] event global-shortcut "launch-last"' "$log")" = 1

kill "$app"; wait "$app" 2>/dev/null
kill "$portal"; wait "$portal" 2>/dev/null

# 2. A portal that declines (the user said no): the shortcuts are unavailable.
start_portal "$tmp/refusing.log" --refuse
log="$tmp/velmora2.log"
VELMORA_DEBUG_BRIDGE=1 "$velmora" --hidden 2>"$log" &
app=$!
end_at_exit "$app"
check "a declining portal is asked too" wait_for 20 grep -q '^bound ' "$tmp/refusing.log"
check "... and the program says the chords were not bound" wait_for 10 log_has "[velmora] global shortcuts portal: the chords were not bound (response 1)"
activate launch-last
sleep 1
check "... and ignores that session's activations" bash -c "! grep -qF 'event global-shortcut' '$log' && [ -z \"\$(xdotool search --onlyvisible --name '^Velmora\$')\" ]"

finish "$log"
