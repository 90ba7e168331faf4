#!/usr/bin/env bash
# The .deb as a user meets it: built from this build tree with CPack, installed with dpkg into a
# private root (never the host's), both programs started from their installed paths (rdiag
# --version; remote-diagnostic under a private Xvfb against the stand-ins in a private network and
# mount namespace, until its first window shows), the man pages read with man -l, the desktop
# entry validated, then the package removed and the root found empty.
#
#   package_install_test.sh BUILD_DIR SOURCE_DIR
#
# Exit 0 passed, 1 failed, 77 skipped (with the reason on stdout): it needs root (namespaces),
# dpkg, cpack, Xvfb and xdotool, and a build with the program (RD_BUILD_GUI).
set -uo pipefail

BUILD="$1"
SOURCE="$2"
VERSION="$(sed -n 's/^constexpr const char kProgramVersion\[\] = "\(.*\)";$/\1/p' "$BUILD/generated/version/program_version.h")"

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    exit 1
}

[ "$(id -u)" -eq 0 ] || skip "needs root for the private network and mount namespace of the stand-ins"
for tool in dpkg dpkg-deb cpack man Xvfb xdotool desktop-file-validate unshare nsenter ip lintian; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$BUILD/bin/remote-diagnostic" ] || skip "the build has no remote-diagnostic (RD_BUILD_GUI off)"
# Whether this machine lets us make namespaces at all is asked here, once: past this point a
# session that does not come up (or an Xvfb that does not start) is a failure, not a skip, so that
# a loaded machine cannot turn the test into a silent skip.
unshare --net --mount true 2>/dev/null || skip "this machine does not allow private network and mount namespaces"
[ -n "$VERSION" ] || fail "no version in $BUILD/generated/version/program_version.h"

WORK="$(mktemp -d /tmp/rd-package-XXXXXX)"
ROOT_DIR="$WORK/root"
XVFB_PID=""
HOLD_PID=""
PROGRAM_PID=""
# shellcheck source=scripts/x_driver.sh
. "$SOURCE/scripts/x_driver.sh"
cleanup() {
    [ -n "$PROGRAM_PID" ] && xd_stop_pid "$PROGRAM_PID"
    [ -n "$HOLD_PID" ] && xd_stop_pid "$HOLD_PID"
    [ -n "$XVFB_PID" ] && xd_stop_pid "$XVFB_PID"
    rm -rf "$WORK"
}
trap cleanup EXIT

echo "== build the package"
(cd "$WORK" && timeout 300 cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out") >"$WORK/cpack.log" 2>&1 \
    || { tail -30 "$WORK/cpack.log"; fail "cpack failed"; }
DEB="$(ls "$WORK"/out/remote-diagnostic_"$VERSION"_*.deb 2>/dev/null | head -n 1)"
[ -n "$DEB" ] || { ls -R "$WORK/out"; fail "no remote-diagnostic_${VERSION}_*.deb"; }

echo "== package fields"
field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = remote-diagnostic ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version), expected $VERSION"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
field Depends | grep -q 'fonts-wqy-microhei' || fail "Depends has no CJK font: $(field Depends)"
field Depends | grep -q 'libqt6svg6' || fail "Depends has no SVG plugin for the window icon: $(field Depends)"
field Depends | grep -q 'libqt6widgets6' || fail "Depends was not computed from the libraries: $(field Depends)"
field Recommends | grep -q 'zerotier-one' || fail "Recommends: $(field Recommends)"
# The HTTP client is libcurl; cpp-httplib serves only the stand-ins, which are not packaged.
field Depends | grep -q 'libcurl4 (>= 7.85.0)' || fail "Depends has no libcurl with protocol lists: $(field Depends)"
if field Depends | grep -q 'httplib'; then fail "Depends names cpp-httplib: $(field Depends)"; fi
for program in remote-diagnostic rdiag; do
    needed="$(readelf -d "$BUILD/bin/$program" | grep NEEDED)"
    # libcurl is loaded at the first call, not at start: not needed by the program, named in it.
    if grep -q 'libcurl\.so' <<<"$needed"; then fail "$program loads libcurl at start"; fi
    grep -qa 'libcurl\.so\.4' "$BUILD/bin/$program" || fail "$program does not name libcurl.so.4"
    if grep -q 'httplib' <<<"$needed"; then fail "$program links cpp-httplib"; fi
done
echo "== lintian"
# Debian's own checks of the package: no error, no warning.
tags="$(timeout 300 lintian --tag-display-limit 0 "$DEB" 2>&1 | grep -E '^[EW]: ')"
[ -z "$tags" ] || fail "lintian: $tags"
# The changelog's newest entry is this version; the copyright file names what is compiled in.
newest="$(dpkg-deb --fsys-tarfile "$DEB" | tar -xOf - ./usr/share/doc/remote-diagnostic/changelog.gz | gzip -dc | head -n 1)"
[[ "$newest" == "remote-diagnostic ($VERSION) "* ]] || fail "the changelog's newest entry is not $VERSION: $newest"
copyright="$(dpkg-deb --fsys-tarfile "$DEB" | tar -xOf - ./usr/share/doc/remote-diagnostic/copyright)"
for component in "nlohmann/json" "CLI11" "License: Expat" "License: BSD-3-clause"; do
    grep -qF -- "$component" <<<"$copyright" || fail "the copyright file does not name $component"
done
contents="$(dpkg-deb -c "$DEB" | awk '{print $6}')"
for path in ./usr/bin/remote-diagnostic ./usr/bin/rdiag ./usr/share/remote-diagnostic/skin.xml \
    ./usr/share/remote-diagnostic/messages.xml ./usr/share/remote-diagnostic/remote-diagnostic.svg \
    ./usr/share/applications/remote-diagnostic.desktop \
    ./usr/share/icons/hicolor/scalable/apps/remote-diagnostic.svg ./usr/share/man/man1/rdiag.1.gz \
    ./usr/share/man/man1/remote-diagnostic.1.gz; do
    grep -qx "$path" <<<"$contents" || fail "$path is not in the package"
done
if grep -q 'standin' <<<"$contents"; then fail "the stand-ins are in the package"; fi

echo "== install into a private root"
mkdir -p "$ROOT_DIR/var/lib/dpkg/info" "$ROOT_DIR/var/lib/dpkg/updates" "$ROOT_DIR/var/lib/dpkg/triggers"
touch "$ROOT_DIR/var/lib/dpkg/status" "$ROOT_DIR/var/lib/dpkg/available"
# The private root has no packages of its own: its dependencies are the host's, which the
# programs use when they run from it.
DPKG=(dpkg --root="$ROOT_DIR" --force-depends --force-script-chrootless --log=/dev/null)
"${DPKG[@]}" -i "$DEB" >"$WORK/dpkg-install.log" 2>&1 || { cat "$WORK/dpkg-install.log"; fail "dpkg -i failed"; }
"${DPKG[@]}" -s remote-diagnostic | grep -q '^Status: install ok installed' || fail "not installed in the root"

echo "== rdiag from its installed path"
got="$("$ROOT_DIR/usr/bin/rdiag" --version)" || fail "rdiag --version failed"
[ "$got" = "rdiag $VERSION" ] || fail "rdiag --version printed: $got"

echo "== man pages and desktop entry"
for page in rdiag remote-diagnostic; do
    text="$(MANWIDTH=80 man -l "$ROOT_DIR/usr/share/man/man1/$page.1.gz" 2>"$WORK/man.err")" || fail "man -l $page"
    [ -s "$WORK/man.err" ] && { cat "$WORK/man.err"; fail "man -l $page warned"; }
    grep -q "remote-diagnostic $VERSION" <<<"$text" || fail "$page.1 does not carry the version $VERSION"
done
desktop-file-validate "$ROOT_DIR/usr/share/applications/remote-diagnostic.desktop" || fail "desktop entry"

echo "== remote-diagnostic from its installed path, under Xvfb, against the stand-ins"
xd_start_xvfb "$WORK/xvfb.log" "$WORK/x11" || { cat "$WORK/xvfb.log"; fail "Xvfb did not start"; }
XVFB_PID="$XD_XVFB_PID"
RUN="$WORK/session"
mkdir -p "$RUN"
coproc HOLD { exec "$SOURCE/scripts/netns-session.sh" hold "$RUN" --bin "$BUILD/bin" --parent $$ --x11-dir "$WORK/x11" 2>&1; }
HOLD_PID=$!
ready=""
read -r -t 90 ready <&"${HOLD[0]}" || true
case "$ready" in
    ready*) ;;
    *) fail "the private network with the stand-ins did not come up within 90 s: ${ready:-no word from it}" ;;
esac
CONFIG="$WORK/config"
RUNTIME="$WORK/runtime"
mkdir -p "$CONFIG" "$RUNTIME"
chmod 700 "$RUNTIME"
"$SOURCE/scripts/netns-session.sh" pc "$RUN" env DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$RUNTIME" \
    XDG_CONFIG_HOME="$CONFIG" QT_QPA_PLATFORM=xcb "$ROOT_DIR/usr/bin/remote-diagnostic" \
    >"$WORK/program.log" 2>&1 &
PROGRAM_PID=$!
window=""
for _ in $(seq 1 100); do
    window="$(xdotool search --onlyvisible --class '.' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    kill -0 "$PROGRAM_PID" 2>/dev/null || break
    sleep 0.2
done
[ -n "$window" ] || { cat "$WORK/program.log"; fail "the installed program showed no window"; }
echo "window $window: $(xdotool getwindowname "$window" 2>/dev/null)"
# The program found its resources in the installed data folder and talks to the stand-in.
for _ in $(seq 1 50); do
    grep -q 'REQUEST GET /status' "$RUN/zt-standin.log" 2>/dev/null && break
    sleep 0.2
done
grep -q 'REQUEST GET /status' "$RUN/zt-standin.log" || { cat "$WORK/program.log"; fail "no request reached the stand-in"; }
xd_stop_pid "$PROGRAM_PID"
PROGRAM_PID=""

echo "== remove"
"${DPKG[@]}" --purge remote-diagnostic >"$WORK/dpkg-remove.log" 2>&1 || { cat "$WORK/dpkg-remove.log"; fail "dpkg --purge"; }
left="$(cd "$ROOT_DIR" && find . -mindepth 1 ! -path './var/lib/dpkg*' ! -path './var/lib' ! -path './var' | sort)"
[ -z "$left" ] || fail "left behind after removal: $left"
echo "PASS"
