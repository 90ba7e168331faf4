#!/usr/bin/env bash
# The Windows packages of the Windows build: an NSIS installer and a .zip of the same files.
#   scripts/package-windows.sh [BUILD_DIR]     (default: build-windows; built before by the caller)
# Writes BUILD_DIR/package/remote-diagnostic-VERSION-setup.exe and remote-diagnostic-VERSION.zip
# and prints their paths.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build-windows}"
BUILD="$(cd "$BUILD" && pwd)"

command -v makensis >/dev/null || { echo "package-windows: no makensis (apt-get install nsis)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "package-windows: no python3" >&2; exit 1; }
command -v zip >/dev/null || { echo "package-windows: no zip (apt-get install zip)" >&2; exit 1; }
for f in remote-diagnostic.exe remote-diagnostic-launcher.exe rdiag.exe resource/messages.xml; do
    [ -e "$BUILD/bin/$f" ] || { echo "package-windows: no $BUILD/bin/$f (./run build --preset windows)" >&2; exit 1; }
done
VERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"
[ -n "$VERSION" ] || { echo "package-windows: no project version in $BUILD/CMakeCache.txt" >&2; exit 1; }

OUT="$BUILD/package"
STAGE="$OUT/remote-diagnostic-$VERSION"
rm -rf "$STAGE"
mkdir -p "$STAGE"
cp "$BUILD/bin/remote-diagnostic.exe" "$BUILD/bin/remote-diagnostic-launcher.exe" "$BUILD/bin/rdiag.exe" "$STAGE/"
cp -r "$BUILD/bin/resource" "$STAGE/resource"
# The notices of what the .exe files are built with, beside them (the .deb's copyright file
# holds the same components' licence texts; both come from packaging/).
python3 "$ROOT/scripts/third_party_notices.py" "$ROOT/packaging/windows/third-party-components" \
    "$ROOT/packaging/debian/copyright" "$STAGE/THIRD-PARTY-NOTICES.txt"

SETUP="$OUT/remote-diagnostic-$VERSION-setup.exe"
makensis -V2 -DVERSION="$VERSION" -DSTAGE="$STAGE" -DOUTFILE="$SETUP" \
    "$ROOT/packaging/windows/remote-diagnostic.nsi" >"$OUT/makensis.log" 2>&1 \
    || { tail -n 30 "$OUT/makensis.log" >&2; echo "package-windows: makensis failed" >&2; exit 1; }
ZIP="$OUT/remote-diagnostic-$VERSION.zip"
rm -f "$ZIP"
(cd "$OUT" && zip -qr "$ZIP" "remote-diagnostic-$VERSION")
echo "$SETUP"
echo "$ZIP"
