#!/usr/bin/env bash
# WebKit's inspector variables must not open the page to other local users:
#   inspector_test.sh PATH/TO/velmora
# Velmora started with WEBKIT_INSPECTOR_HTTP_SERVER and WEBKIT_INSPECTOR_SERVER set serves
# nothing on either port once its page is up. With the development switch
# (VELMORA_DEVTOOLS=1) the inspector server does listen, which shows the probe sees it.
# (VELMORA_AUTOMATION=1 keeps them too in a build configured for tests: WebKitWebDriver
# connects through that server, which the bridge and end-to-end tests exercise; a release
# build ignores it, see DevSwitches in program_options_test.cpp.)
set -uo pipefail
if [ -z "${VELMORA_DISPLAY_TEST_BUS:-}" ]; then
  export VELMORA_DISPLAY_TEST_BUS=1
  exec dbus-run-session --config-file="$(dirname "$0")/support/session-bus.conf" -- bash "$0" "$@"
fi
velmora="${1:?velmora path}"

# shellcheck source=support/display_lib.sh
source "$(dirname "$0")/support/display_lib.sh"
app_pid=""
stop_app() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  app_pid=""
}
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
listening() { [ -n "$(ss -ltnH "sport = :$1" 2>/dev/null)" ]; }
page_answered() { grep -qE '^\[velmora\] command [a-z_]+ -> ' "$log"; }

start_xvfb

# start DEVTOOLS_VALUE: Velmora with both inspector variables, until its page has answered.
start() {
  http_port="$(free_port)"
  remote_port="$(free_port)"
  log="$tmp/velmora-$1.log"
  : >"$log"
  VELMORA_DEVTOOLS="$1" VELMORA_DEBUG_BRIDGE=1 \
    WEBKIT_INSPECTOR_HTTP_SERVER="127.0.0.1:$http_port" WEBKIT_INSPECTOR_SERVER="127.0.0.1:$remote_port" \
    "$velmora" 2>"$log" &
  app_pid=$!
  end_at_exit "$app_pid"
  wait_for 40 page_answered
}

if start 0; then
  sleep 2  # WebKit's processes are all up once the page answers; give a late listener time
  if listening "$http_port"; then bad "no inspector HTTP server (port $http_port listens)"; else ok "no inspector HTTP server on port $http_port"; fi
  if listening "$remote_port"; then bad "no remote inspector server (port $remote_port listens)"; else ok "no remote inspector server on port $remote_port"; fi
else
  bad "the page answered (log: $(tail -3 "$log"))"
fi
stop_app

if start 1; then
  if wait_for 10 listening "$http_port"; then
    ok "with VELMORA_DEVTOOLS=1 the inspector HTTP server listens on port $http_port"
  else
    bad "with VELMORA_DEVTOOLS=1 the inspector HTTP server listens on port $http_port"
  fi
else
  bad "the page answered with VELMORA_DEVTOOLS=1 (log: $(tail -3 "$log"))"
fi
stop_app

finish
