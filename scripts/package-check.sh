#!/usr/bin/env bash
# Checks the desktop package as a user meets it: validates the menu entry and the
# software-centre metadata, builds the .deb from BUILD_DIR, checks it with lintian
# (an error fails), installs it with apt,
# runs the installed program from PATH, opens a set-up in it in a virtual display
# and looks at the picture, then removes the package and checks nothing is left.
#
#   scripts/package-check.sh          (BUILD_DIR defaults to build)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"
# The set-up the installed program opens; its screenshot is left in BUILD_DIR/package-check.png.
SETUP="$(realpath "${PACKAGE_CHECK_SETUP:-examples/01-murmuration.swarm}")"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

fail() { echo "package-check: FAILED: $*" >&2; exit 1; }
step() { echo "package-check: $*"; }

WORK="$(mktemp -d)"
PID=""
cleanup() {
  if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then kill -TERM "$PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

step "validating the desktop entry and the metainfo"
desktop-file-validate packaging/org.swarmlab.Swarmlab.desktop
appstreamcli validate --no-net "$BUILD_DIR/packaging/org.swarmlab.Swarmlab.metainfo.xml"

step "building the package"
rm -f "$BUILD_DIR"/swarmlab_*.deb
cmake --build "$BUILD_DIR" --target package
DEBS=("$BUILD_DIR"/swarmlab_*_amd64.deb)
[ -f "${DEBS[0]}" ] || fail "no swarmlab_<version>_amd64.deb in $BUILD_DIR"
DEB="$(realpath "${DEBS[0]}")"
VERSION="$(dpkg-deb -f "$DEB" Version)"
dpkg-deb -c "$DEB" | awk '{print $NF}' | sed 's#^\./#/#' | grep -v '/$' > "$WORK/files"

step "checking the package with lintian"
for f in /usr/share/doc/swarmlab/copyright /usr/share/doc/swarmlab/changelog.gz /usr/share/man/man1/swarmlab.1.gz; do
  grep -qx "$f" "$WORK/files" || fail "the package has no $f"
done
# Errors fail the check; warnings and the rest are listed.
lintian --tag-display-limit 0 --info "$DEB" > "$WORK/lintian.log" 2>&1 || true
sed 's/^/  /' "$WORK/lintian.log"
if grep -q '^E: ' "$WORK/lintian.log"; then fail "lintian reports errors"; fi
step "lintian: no errors, $(grep -c '^W: ' "$WORK/lintian.log" || true) warnings"

step "installing $(basename "$DEB")"
# A package left by an earlier, interrupted check is replaced.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --allow-downgrades --reinstall "$DEB" >"$WORK/apt.log" 2>&1 ||
  { cat "$WORK/apt.log" >&2; fail "apt-get install"; }

installed() {
  step "running the installed program"
  PROGRAM="$(command -v swarmlab)" || fail "swarmlab is not on PATH after installing"
  [ "$PROGRAM" = /usr/bin/swarmlab ] || fail "swarmlab on PATH is $PROGRAM, not the installed /usr/bin/swarmlab"
  SAID="$(swarmlab --version)" || fail "swarmlab --version exited with $?"
  [[ "$SAID" == *"$VERSION"* ]] || fail "swarmlab --version says '$SAID', the package is $VERSION"

  step "checking the set-up file type"
  printf '{\n    "format": "swarmlab-setup",\n    "version": 1\n}\n' > "$WORK/x.swarm"
  TYPE="$(cd "$WORK" && xdg-mime query filetype x.swarm)"
  [ "$TYPE" = application/x-swarmlab-setup ] || fail "x.swarm has the type '$TYPE'"
  APP="$(xdg-mime query default application/x-swarmlab-setup || true)"
  step "set-ups open with: ${APP:-(no default; the desktop entry claims the type)}"

  step "starting the installed program in a virtual display"
  # The window's title names the set-up once it has opened.
  TITLE="$(sed -n 's/^ *"name": "\(.*\)",$/\1/p' "$SETUP" | head -n 1)"
  [ -n "$TITLE" ] || fail "$SETUP has no name"
  # Started from an empty folder: it must not need the build folder.
  (cd "$WORK" && env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1920x1080x24" sh -c '
     swarmlab "$1" & pid=$!
     sleep 6
     xdotool search --name "$2" > found || true
     import -window root shot.png
     kill $pid; wait $pid || true' sh "$SETUP" "$TITLE") >"$WORK/run.log" 2>&1 ||
    { cat "$WORK/run.log" >&2; fail "the installed program did not run"; }
  [ -s "$WORK/shot.png" ] || { cat "$WORK/run.log" >&2; fail "no screenshot"; }
  cp "$WORK/shot.png" "$BUILD_DIR/package-check.png"
  [ -s "$WORK/found" ] || { cat "$WORK/run.log" >&2; fail "no window titled '$TITLE': the set-up did not open"; }
  COLOURS="$(convert "$WORK/shot.png" -format '%k' info:)"
  DEVIATION="$(convert "$WORK/shot.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)"
  step "screenshot: $COLOURS colours, deviation $DEVIATION"
  ((COLOURS > 16)) || fail "the screenshot is blank ($COLOURS colours)"
}
# Whatever happens above, the package is removed again.
set +e
(installed)
STATUS=$?
set -e

step "removing the package"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y swarmlab >"$WORK/apt.log" 2>&1 ||
  { cat "$WORK/apt.log" >&2; fail "apt-get purge"; }
((STATUS == 0)) || exit "$STATUS"

LEFT=()
while read -r f; do [ -e "$f" ] && LEFT+=("$f"); done < "$WORK/files"
while read -r f; do LEFT+=("$f"); done < <(find /usr/share/mime /usr/share/applications /usr/share/metainfo \
  /usr/share/icons/hicolor -iname '*swarmlab*' 2>/dev/null)
((${#LEFT[@]} == 0)) || fail "left after removing: ${LEFT[*]}"
command -v swarmlab >/dev/null && fail "swarmlab is still on PATH after removing"
step "passed"
