#!/usr/bin/env bash
# Installs Velmora for the current user alone, without root: velmora and velmoractl into
# ~/.local/bin, the launcher entry and the icons where the desktop's menu finds them. The
# self-updater can replace the program there. tools/uninstall-user.sh removes exactly these
# files again.
#
# Uses the programs of VELMORA_BUILD_DIR when it holds both; otherwise builds a release
# (the page first, then the programs) in build-release/. A build configured with
# VELMORA_TEST_HOOKS=ON is refused (tests set VELMORA_INSTALL_ALLOW_TEST_BUILD=1).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
: "${HOME:?HOME is not set}"

build="${VELMORA_BUILD_DIR:-}"
if [ -z "$build" ] || [ ! -x "$build/velmora" ] || [ ! -x "$build/velmoractl" ]; then
  build="$here/build-release"
  if [ -f "$here/ui/package.json" ]; then
    (cd "$here/ui" && npm run --silent build)
  fi
  (cd "$here" && cmake --preset release -B "$build" >/dev/null)
  cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target velmora velmoractl
fi

# A test build lets the environment choose the update key: never installed for use.
if grep -q '^VELMORA_TEST_HOOKS:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null && [ "${VELMORA_INSTALL_ALLOW_TEST_BUILD:-}" != 1 ]; then
  echo "[install-user] $build was configured with VELMORA_TEST_HOOKS=ON, whose updater trusts a key from the environment; install a release build (leave VELMORA_BUILD_DIR unset to build one)" >&2
  exit 1
fi

bin="$HOME/.local/bin"
data="${XDG_DATA_HOME:-}"
case "$data" in /*) ;; *) data="$HOME/.local/share" ;; esac
apps="$data/applications"
icons="$data/icons/hicolor"

# Written beside the target and renamed over it, so a running Velmora keeps its old file.
put() {  # put SOURCE TARGET MODE
  mkdir -p "$(dirname "$2")"
  local temp
  temp="$(mktemp "$(dirname "$2")/.$(basename "$2").install-XXXXXX")"
  cat "$1" > "$temp"
  chmod "$3" "$temp"
  mv -f "$temp" "$2"
  echo "  $2"
}

echo "[install-user] installing Velmora for $(id -un) into:"
put "$build/velmora" "$bin/velmora" 0755
put "$build/velmoractl" "$bin/velmoractl" 0755
# The menu entry names the program by its full path: ~/.local/bin is not on every
# session's PATH. The marker line lets the uninstaller recognise its own entry.
entry="$(mktemp)"
trap 'rm -f "$entry"' EXIT
# (Both added lines go right after Exec, inside the [Desktop Entry] group.)
sed -e "s|^Exec=velmora\$|Exec=\"$bin/velmora\"|" -e "s|^Exec=velmora |Exec=\"$bin/velmora\" |" \
    -e "/^Exec=/a TryExec=$bin/velmora\nX-Velmora-Installed-By=install-user.sh" "$here/data/velmora.desktop" > "$entry"
grep -qx "Exec=\"$bin/velmora\".*" "$entry" || { echo "[install-user] data/velmora.desktop has no Exec=velmora line" >&2; exit 1; }
put "$entry" "$apps/velmora.desktop" 0644
put "$here/data/icons/32x32.png" "$icons/32x32/apps/velmora.png" 0644
put "$here/data/icons/128x128.png" "$icons/128x128/apps/velmora.png" 0644
put "$here/data/icons/128x128@2x.png" "$icons/256x256/apps/velmora.png" 0644
"$bin/velmora" --version
case ":$PATH:" in
  *":$bin:"*) ;;
  *) echo "[install-user] note: $bin is not on your PATH; add it to use velmoractl in a terminal" ;;
esac
