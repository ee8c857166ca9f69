#!/usr/bin/env bash
# Start-up time and memory of the desktop program against WebKitGTK's MiniBrowser on a
# static page, in the same run, on a virtual X server:
#   bench/shell_bench.sh PATH/TO/velmora [RUNS]
# Prints per-run figures, medians and the ratios Velmora / MiniBrowser (goal: <= 1.1).
#  - exec -> first command: until the page's first bridge request reaches the back-end;
#  - exec -> list drawn: until two animation frames after the first list_profiles reply;
#  - MiniBrowser: exec -> exit with --exit-after-load;
#  - memory: total PSS of the program and all its descendants (WebKit's processes) once it
#    has settled after load (Velmora: its list drawn; MiniBrowser: its web process started),
#    Velmora with its embedded page against MiniBrowser with a static page.
set -uo pipefail
if [ -z "${VELMORA_BENCH_BUS:-}" ]; then
  export VELMORA_BENCH_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi
velmora="${1:?usage: bench/shell_bench.sh PATH/TO/velmora [RUNS]}"
runs="${2:-7}"
minibrowser="$(pkg-config --variable=libdir webkit2gtk-4.1)/webkit2gtk-4.1/MiniBrowser"
[ -x "$minibrowser" ] || { echo "MiniBrowser not found at $minibrowser" >&2; exit 1; }

tmp="$(mktemp -d)"
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
n=150
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1440x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$n"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done

# A static page of the same kind: a document, a stylesheet and a script.
page="$tmp/static"
mkdir -p "$page"
cat > "$page/index.html" <<'HTML'
<!doctype html><html><head><meta charset="utf-8"><title>Static</title>
<link rel="stylesheet" href="style.css"><script src="app.js" defer></script></head>
<body><main><h1>Profiles</h1><ul id="l"><li>Work</li><li>Personal</li></ul></main></body></html>
HTML
echo 'body{font-family:sans-serif;margin:40px}ul{border:1px solid #ccc;border-radius:8px}' > "$page/style.css"
echo 'document.getElementById("l").dataset.ready = "1";' > "$page/app.js"

now_us() { echo $(($(date +%s%N) / 1000)); }
median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
descendants() { # pid and every descendant pid, from one process listing
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2; pids[NR] = $1 }
    END {
      keep[root] = 1; print root
      do { added = 0
        for (i in pids) { p = pids[i]; if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; print p; added = 1 } }
      } while (added)
    }'
}
pss_kb() { # total PSS of a process tree, in KiB; the parts go to $tmp/pss-detail
  local total=0
  for p in $(descendants "$1"); do
    local v; v="$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)"
    echo "  $(cat "/proc/$p/comm" 2>/dev/null) ${v:-0} KiB" >> "$tmp/pss-detail"
    total=$((total + ${v:-0}))
  done
  echo "$total"
}
settled_pss_kb() { # PSS of the tree once two readings a second apart differ by < 2% (max 20 s)
  local prev=0 cur
  for _ in $(seq 20); do
    cur="$(pss_kb_quiet "$1")"
    if [ "$prev" -gt 0 ] && awk "BEGIN {d = $cur - $prev; if (d < 0) d = -d; exit !(d < 0.02 * $prev)}"; then break; fi
    prev="$cur"; sleep 1
  done
  pss_kb "$1"
}
pss_kb_quiet() { local t=0; for p in $(descendants "$1"); do v="$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)"; t=$((t + ${v:-0})); done; echo "$t"; }
has_web_process() { for p in $(descendants "$1"); do [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "WebKitWebProces" ] && return 0; done; return 1; }
fresh_home() {
  export HOME="$tmp/home-$1" XDG_CONFIG_HOME="$tmp/home-$1/.config" XDG_DATA_HOME="$tmp/home-$1/.local/share"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
}

: > "$tmp/v_cmd"; : > "$tmp/v_list"; : > "$tmp/mb"; : > "$tmp/v_pss"; : > "$tmp/mb_pss"
printf '%-4s %14s %14s %14s %12s %12s\n' run "velmora-cmd-ms" "velmora-list-ms" "minibrowser-ms" "velmora-MiB" "minib-MiB"
for r in $(seq "$runs"); do
  fresh_home "$r"
  log="$tmp/v$r.log"
  t0="$(now_us)"
  VELMORA_BENCH=1 VELMORA_UPDATE_ENDPOINT="http://127.0.0.1:9/latest.json" "$velmora" 2>"$log" &
  vp=$!
  for _ in $(seq 1200); do grep -q 'bench list-drawn' "$log" && break; sleep 0.05; done
  echo "run $r velmora:" >> "$tmp/pss-detail"
  vpss="$(settled_pss_kb "$vp")"
  kill "$vp" 2>/dev/null; wait "$vp" 2>/dev/null
  c="$(grep -m1 'bench first-command' "$log" | awk '{print $4}')"
  l="$(grep -m1 'bench list-drawn' "$log" | awk '{print $4}')"
  cms="nan"; lms="nan"
  [ -n "$c" ] && cms="$(awk "BEGIN {printf \"%.1f\", ($c - $t0)/1000}")" && echo "$cms" >> "$tmp/v_cmd"
  [ -n "$l" ] && lms="$(awk "BEGIN {printf \"%.1f\", ($l - $t0)/1000}")" && echo "$lms" >> "$tmp/v_list"

  t0="$(now_us)"
  "$minibrowser" --exit-after-load "file://$page/index.html" >/dev/null 2>&1
  mbms="$(awk "BEGIN {printf \"%.1f\", ($(now_us) - $t0)/1000}")"
  echo "$mbms" >> "$tmp/mb"

  "$minibrowser" "file://$page/index.html" >/dev/null 2>&1 &
  mp=$!
  for _ in $(seq 600); do has_web_process "$mp" && break; sleep 0.05; done
  echo "run $r MiniBrowser:" >> "$tmp/pss-detail"
  mpss="$(settled_pss_kb "$mp")"
  kill "$mp" 2>/dev/null; wait "$mp" 2>/dev/null
  echo "$vpss" >> "$tmp/v_pss"; echo "$mpss" >> "$tmp/mb_pss"
  printf '%-4s %14s %14s %14s %12.1f %12.1f\n' "$r" "$cms" "$lms" "$mbms" "$(awk "BEGIN {print $vpss/1024}")" "$(awk "BEGIN {print $mpss/1024}")"
done

mc="$(median < "$tmp/v_cmd")"; ml="$(median < "$tmp/v_list")"; mm="$(median < "$tmp/mb")"
vp="$(median < "$tmp/v_pss")"; mp="$(median < "$tmp/mb_pss")"
ratio() { awk "BEGIN {if ($2 > 0 && \"$1\" != \"nan\") printf \"%.2f\", $1/$2; else print \"nan\"}"; }
echo
echo "median exec -> first command:   ${mc} ms   (ratio to MiniBrowser $(ratio "$mc" "$mm"))"
echo "median exec -> list drawn:      ${ml} ms   (ratio to MiniBrowser $(ratio "$ml" "$mm"))"
echo "median MiniBrowser exec -> exit after load: ${mm} ms"
echo "median PSS Velmora + WebKit:    $(awk "BEGIN {printf \"%.1f\", $vp/1024}") MiB   (ratio to MiniBrowser $(ratio "$vp" "$mp"))"
echo "median PSS MiniBrowser + WebKit: $(awk "BEGIN {printf \"%.1f\", $mp/1024}") MiB"
echo
echo "PSS by process:"
cat "$tmp/pss-detail"
