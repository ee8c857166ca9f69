#!/usr/bin/env bash
# Builds a Velmora release and what the update server publishes for it:
#
#   tools/release.sh VERSION KEY
#
# VERSION is the project's version (CMakeLists.txt); KEY is the minisign secret key whose
# public half is built into the programs (docs/updater.md). Writes into dist/VERSION/:
#   velmora-VERSION-linux-<arch>   the program, the update package itself
#   velmora-VERSION-linux-<arch>.minisig
#   latest.json                    the release record with this platform's entry
#   velmora_VERSION_<arch>.deb     the Debian package
# The signature's trusted comment is "velmora VERSION linux-<arch>", which the updater
# checks; <arch> is read from the program file (a cross-built program keeps its own). minisign asks for the key's password when it has one.
#
# Settings (environment):
#   VELMORA_RELEASE_URL    address the files are published under (default
#                          https://updates.velmora.app/); the record's "url" is this + file
#   VELMORA_RELEASE_NOTES  the release notes text (default: none)
#   VELMORA_RELEASE_OUT    output folder (default dist/VERSION)
#   VELMORA_RELEASE_BUILD_DIR  take the program from this build instead of building one
#                          (tests); a build with the updater's test hooks is refused unless
#                          VELMORA_RELEASE_ALLOW_TEST_BUILD=1.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
die() { echo "release: $*" >&2; exit 1; }

[ "$#" -eq 2 ] || die "usage: tools/release.sh VERSION KEY"
version="${1#v}"
key="$2"
[[ "$version" =~ ^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)(-[0-9A-Za-z.-]+)?$ ]] ||
  die "\"$1\" is not a version such as 1.2.0"
[ -f "$key" ] || die "no secret key at $key"
command -v minisign >/dev/null || die "minisign is missing (apt-get install minisign)"

base_url="${VELMORA_RELEASE_URL:-https://updates.velmora.app/}"
base_url="${base_url%/}/"
out="${VELMORA_RELEASE_OUT:-$here/dist/$version}"

build="${VELMORA_RELEASE_BUILD_DIR:-}"
if [ -z "$build" ]; then
  build="$here/build-release"
  # A release without the page would show only the placeholder.
  [ -f "$here/ui/package.json" ] || die "ui/package.json is missing"
  (cd "$here/ui" && npm run --silent build)
  [ -f "$here/ui/dist/index.html" ] || die "the page was not built (ui/dist/index.html)"
  (cd "$here" && cmake --preset release -B "$build" >/dev/null)
  cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target velmora velmoractl
  make_deb=1
else
  make_deb=0
fi
program="$build/velmora"
[ -x "$program" ] || die "no program at $program"
# A test build lets the environment choose the update key; it must never be published.
if grep -q '^VELMORA_TEST_HOOKS:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null && [ "${VELMORA_RELEASE_ALLOW_TEST_BUILD:-}" != 1 ]; then
  die "$build was configured with VELMORA_TEST_HOOKS=ON; a release is built without them"
fi
# The platform key comes from the program file itself (its ELF class and machine), not from
# the machine signing it: a cross-built program signed under this machine's key would be
# installed by updaters that cannot run it.
target="$(python3 - "$program" <<'PY'
import sys
with open(sys.argv[1], "rb") as f:
    head = f.read(20)
if len(head) < 20 or head[:4] != b"\x7fELF" or head[5] != 1:
    sys.exit("not a little-endian ELF program")
machines = {(2, 62): "x86_64", (2, 183): "aarch64", (1, 3): "i686", (1, 40): "armv7", (2, 243): "riscv64"}
arch = machines.get((head[4], int.from_bytes(head[18:20], "little")))
if arch is None:
    sys.exit("an ELF program for machine %d (class %d), which has no update platform key" % (int.from_bytes(head[18:20], "little"), head[4]))
print("linux-" + arch)
PY
)" || die "$program: cannot tell the platform it is built for"
case "$(uname -m)" in
  x86_64 | amd64) here_target="linux-x86_64" ;;
  aarch64 | arm64) here_target="linux-aarch64" ;;
  *) here_target="linux-$(uname -m)" ;;
esac
# The program must be the version it is published as, or it would be offered itself again.
# One built for another machine cannot be asked here; its build says what it was configured as.
if [ "$target" = "$here_target" ]; then
  built="$("$program" --version)"
else
  built="velmora $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null)"
fi
[ "$built" = "velmora $version" ] || die "the program says \"$built\", not \"velmora $version\"; set the version in CMakeLists.txt and ui/package.json"

mkdir -p "$out"
package="velmora-$version-$target"
cp "$program" "$out/$package.tmp"
strip --strip-unneeded "$out/$package.tmp" 2>/dev/null || true
chmod 0755 "$out/$package.tmp"
mv -f "$out/$package.tmp" "$out/$package"
rm -f "$out/$package.minisig" "$out/latest.json"
minisign -S -s "$key" -m "$out/$package" -x "$out/$package.minisig" -t "velmora $version $target" >/dev/null ||
  die "minisign could not sign $out/$package"

VERSION="$version" TARGET="$target" URL="$base_url$package" SIG="$out/$package.minisig" \
  NOTES="${VELMORA_RELEASE_NOTES:-}" OUT="$out/latest.json" python3 - <<'PY'
import base64, datetime, json, os
with open(os.environ["SIG"], "rb") as f:
    signature = base64.b64encode(f.read()).decode()
record = {
    "version": os.environ["VERSION"],
    "notes": os.environ["NOTES"],
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": {os.environ["TARGET"]: {"url": os.environ["URL"], "signature": signature}},
}
with open(os.environ["OUT"] + ".tmp", "w") as f:
    json.dump(record, f, indent=2)
    f.write("\n")
os.replace(os.environ["OUT"] + ".tmp", os.environ["OUT"])
PY

if [ "$make_deb" = 1 ]; then
  (cd "$build" && cpack -G DEB >/dev/null)
  cp "$build"/velmora_"$version"_*.deb "$out/"
fi
echo "[release] velmora $version for $target in $out:"
ls -1 "$out"
