#!/usr/bin/env bash
# The install tree, as the package holds it, passes AppStream's validator: the metainfo
# itself and its launchable, which must name the desktop entry that is installed beside it.
set -euo pipefail
build="$1"
appstreamcli="$2"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
[ -f "$root/usr/share/metainfo/io.velmora.Velmora.metainfo.xml" ] || { echo "FAIL: no metainfo installed" >&2; exit 1; }
"$appstreamcli" validate --no-net "$root/usr/share/metainfo/io.velmora.Velmora.metainfo.xml"
"$appstreamcli" validate-tree --no-net "$root"
