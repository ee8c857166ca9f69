#!/usr/bin/env bash
# tools/check-layers on small fixture trees: a clean tree passes, and each case plants one
# include into a fresh copy of it and expects a pass or a failure naming path:line.
#   check_layers_test.sh [PATH/TO/check-layers]
set -uo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
checker="${1:-$here/tools/check-layers}"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# put FILE LINE...: writes the lines into ROOT/FILE, creating its folder.
put() {
  local file="$root/$1"; shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}

# A tree that uses every permitted direction, plus the traps a naive scan falls into:
# a commented-out upward include, an include written inside a string, the generated
# base/version.h, local includes beside the file, and tests/ that include anything.
make_clean_tree() {
  root="$1"
  put src/base/json.h '#pragma once' '#include <nlohmann/json.hpp>' '#include <string>'
  put src/base/app_error.h '#pragma once' '#include "base/json.h"' '#include "base/version.h"'
  put src/base/utf8.cpp '#include "base/utf8.h"' '/* moved out:' '#include "app/commands.h"' '*/' \
    '// #include "model/profile.h"'
  put src/base/utf8.h '#pragma once' '#include <string_view>'
  put src/platform/platform.h '#pragma once' '#include "base/app_error.h"'
  put src/platform/linux/fd.h '#pragma once' '#include <unistd.h>'
  put src/platform/linux/files.cpp '#include "platform/platform.h"' '#include "fd.h"' \
    '#include <sys/stat.h>' '#include <fcntl.h>' '#  include "platform/linux/fd.h"'
  put src/platform/windows/text.cpp '#include "platform/platform.h"' '#include <Windows.h>'
  put src/model/profile.h '#pragma once' '#include "base/json.h"' '#include "platform/platform.h"'
  put src/store/persistence.h '#pragma once' '#include "model/profile.h"'
  put src/store/persistence.cpp '#include "store/persistence.h"' '#include "base/utf8.h"'
  put src/catalog/catalog.h '#pragma once' '#include "model/profile.h"'
  put src/process/launch.cpp '#include "model/profile.h"' '#include "platform/linux/fd.h"'
  put src/app/commands.h '#pragma once' '#include "store/persistence.h"' '#include "catalog/catalog.h"'
  put src/shell/updater/version.h '#pragma once' '#include "base/app_error.h"'
  put src/shell/updater/http_fetch.cpp '#include "version.h"' '#include "shell/updater/version.h"' \
    '#include <curl/curl.h>'
  put src/shell/update_service.h '#pragma once' '#include "shell/updater/version.h"'
  put src/shell/update_service.cpp '#include "update_service.h"' '#include "app/commands.h"'
  put src/shell/gtk/gtk_shell.cpp '#include "app/commands.h"' '#include "gtk_shell.h"' \
    '#include <gtk/gtk.h>' '#include <libayatana-appindicator/app-indicator.h>'
  put src/shell/gtk/gtk_shell.h '#pragma once'
  put tools/velmoractl.cpp '#include "app/commands.h"' '#include <iostream>'
  put tools/embed_assets.cpp '#include <zlib.h>' \
    'const char* head = "#include \"shell/assets.h\"\n";' \
    'const char* raw = R"x(' '#include "shell/assets.h"' ')x";'
  put tests/store/store_test.cpp '#include "shell/gtk/gtk_shell.h"' '#include <unistd.h>'
  put bench/bench.cpp '#include "shell/gtk/gtk_shell.h"' '#include <sys/wait.h>'
}

# expect | file to plant into | include written at line 3 | text the output must contain
# (line 1 is a comment holding "/*", which must not hide the include below it)
cases=(
  'fail|src/base/planted.h|#include "model/profile.h"|src/base/planted.h:3: base includes "model/profile.h" (model)'
  'fail|src/base/planted.h|#include <app/commands.h>|src/base/planted.h:3: base includes "app/commands.h" (app)'
  'fail|src/platform/planted.cpp|#include "app/commands.h"|src/platform/planted.cpp:3: platform includes "app/commands.h" (app)'
  'fail|src/platform/linux/planted.cpp|#include "model/profile.h"|src/platform/linux/planted.cpp:3: platform includes "model/profile.h" (model)'
  'fail|src/model/planted.cpp|#include "store/persistence.h"|src/model/planted.cpp:3: model includes "store/persistence.h" (store)'
  'fail|src/store/planted.cpp|#include "catalog/catalog.h"|src/store/planted.cpp:3: store includes "catalog/catalog.h" (catalog)'
  'fail|src/process/planted.cpp|#include "store/persistence.h"|src/process/planted.cpp:3: process includes "store/persistence.h" (store)'
  'fail|src/catalog/planted.cpp|#include "app/commands.h"|src/catalog/planted.cpp:3: catalog includes "app/commands.h" (app)'
  'fail|src/app/planted.cpp|#include "shell/gtk/gtk_shell.h"|src/app/planted.cpp:3: app includes "shell/gtk/gtk_shell.h" (shell)'
  'fail|src/shell/updater/planted.cpp|#include "app/commands.h"|src/shell/updater/planted.cpp:3: shell/updater includes "app/commands.h" (app)'
  'fail|src/shell/updater/planted.cpp|#include "platform/platform.h"|src/shell/updater/planted.cpp:3: shell/updater includes "platform/platform.h" (platform)'
  'fail|src/shell/updater/planted.cpp|#include "../update_service.h"|src/shell/updater/planted.cpp:3: shell/updater includes "../update_service.h" (shell)'
  'fail|tools/planted.cpp|#include "shell/gtk/gtk_shell.h"|tools/planted.cpp:3: tools includes "shell/gtk/gtk_shell.h" (shell)'
  'fail|src/app/planted.cpp|#include "json.h"|src/app/planted.cpp:3: app includes "json.h" (unknown)'
  'fail|src/app/planted.cpp|#include "lib/json.h"|src/app/planted.cpp:3: app includes "lib/json.h" (unknown)'
  'fail|src/model/planted.cpp|#include <unistd.h>|src/model/planted.cpp:3: OS header <unistd.h> outside platform/ and shell/'
  'fail|src/base/planted.cpp|#include <sys/stat.h>|src/base/planted.cpp:3: OS header <sys/stat.h> outside platform/ and shell/'
  'fail|src/store/planted.cpp|#include <Windows.h>|src/store/planted.cpp:3: OS header <Windows.h> outside platform/ and shell/'
  'fail|src/app/planted.cpp|#include <glib-object.h>|src/app/planted.cpp:3: OS header <glib-object.h> outside platform/ and shell/'
  'fail|src/lib/planted.cpp|#include "base/json.h"|src/lib/planted.cpp:1: file outside every layer folder'
  'pass|src/platform/linux/planted.cpp|#include <unistd.h>|'
  'pass|src/platform/linux/planted.cpp|#include <linux/close_range.h>|'
  'pass|src/shell/planted.cpp|#include <gio/gio.h>|'
  'pass|src/store/planted.cpp|#include "store/persistence.h"|'
  'pass|src/maintenance/planted.cpp|#include "platform/linux/fd.h"|'
  'pass|src/model/planted.cpp|#include <curl/curl.h>|'
  'pass|src/shell/updater/planted.cpp|#include "base/version.h"|'
  'pass|src/app/planted.cpp|#include <cstdio>|'
)

# The cases call the interpreter itself, skipping any version-manager wrapper in front of
# python3 that would cost more than the check; the clean tree runs the script as installed.
py="$(python3 -c 'import sys; print(sys.executable)')"
run() { # run ROOT [as-installed]: sets out and rc
  if [ $# -gt 1 ]; then out="$("$checker" --root "$1" 2>&1)"
  else out="$("$py" "$checker" --root "$1" 2>&1)"; fi
  rc=$?
}

make_clean_tree "$tmp/clean"
run "$tmp/clean" as-installed
if [ "$rc" -ne 0 ] || ! grep -q 'files checked' <<<"$out"; then
  fail "clean tree: exit $rc"$'\n'"$out"
fi

n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r expect file line want <<<"$entry"
  n=$((n + 1))
  cp -R "$tmp/clean" "$tmp/case$n"
  root="$tmp/case$n"
  put "$file" '// planted beside the headers in src/*/' '' "$line"
  run "$tmp/case$n"
  label="$file: $line"
  if [ "$expect" = pass ]; then
    [ "$rc" -eq 0 ] || fail "$label: expected pass, exit $rc"$'\n'"$out"
  else
    if [ "$rc" -ne 1 ]; then
      fail "$label: expected exit 1, got $rc"$'\n'"$out"
    elif ! grep -qxF -- "$want" <<<"$out"; then
      fail "$label: output lacks: $want"$'\n'"$out"
    fi
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "check_layers_test: $failures failed"
  exit 1
fi
echo "check_layers_test: passed"
