#!/usr/bin/env bash
# Removes what tools/install-user.sh installed into ~/.local, and the per-profile commands
# that run its velmoractl, and nothing else: profiles, settings (~/.config/Velmora) and the
# profiles' launchers stay.
set -euo pipefail
: "${HOME:?HOME is not set}"

bin="$HOME/.local/bin"
data="${XDG_DATA_HOME:-}"
case "$data" in /*) ;; *) data="$HOME/.local/share" ;; esac
apps="$data/applications"
icons="$data/icons/hicolor"

drop() {
  if [ -f "$1" ] || [ -L "$1" ]; then
    rm -f "$1"
    echo "  removed $1"
  fi
}
# The icon folders the installer may have made, removed only when nothing else is in them
# (~/.local/bin and the applications folder are common to many programs and stay).
prune() {
  rmdir "$@" 2>/dev/null || true
}

echo "[uninstall-user] removing Velmora from ~/.local:"
# The per-profile commands that run this installation's velmoractl would be left pointing at
# a removed program: those go, recognised by Velmora's mark and their exec line. Commands
# of another installation, and every other file, stay.
mark='# Velmora profile command: Velmora rewrites and removes this file.'
ctl="$bin/velmoractl"
quoted_ctl="'${ctl//\'/\'\\\'\'}'"
for command in "$bin"/*; do
  [ -f "$command" ] && [ ! -L "$command" ] || continue
  [ "$(head -c 512 "$command" | sed -n 2p)" = "$mark" ] || continue
  head -c 4096 "$command" | grep -qF -- "exec $quoted_ctl run " || continue
  drop "$command"
done
drop "$bin/velmora"
drop "$bin/velmoractl"
# Only the entry this installer wrote; one of the user's own under that name stays.
if [ -f "$apps/velmora.desktop" ]; then
  if grep -qx 'X-Velmora-Installed-By=install-user.sh' "$apps/velmora.desktop"; then
    drop "$apps/velmora.desktop"
  else
    echo "  left $apps/velmora.desktop in place (not written by install-user.sh)"
  fi
fi
for size in 32x32 128x128 256x256; do
  drop "$icons/$size/apps/velmora.png"
  prune "$icons/$size/apps" "$icons/$size"
done
prune "$icons" "$data/icons"
echo "[uninstall-user] done; your profiles and settings are kept"
