#!/usr/bin/env bash
# remote-diagnostic.exe under Wine without its skins: it says on stderr where it looked (only the
# "resource" folder beside it: a Windows program keeps its files there) and ends with 1, without a
# window. Skins where a Linux installation keeps them (<prefix>/share/remote-diagnostic for an
# executable in <prefix>/bin) are not taken on Windows. Started from another working directory,
# which start-up only reads.
#   program_without_skins_test.sh WINDOWS_BIN_DIR WINE_EMULATOR
set -euo pipefail
WIN_BIN="$1" WINE="$2"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/rd-noskins.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/prefix/bin" "$WORK/prefix/share/remote-diagnostic" "$WORK/start in"
cp "$WIN_BIN/remote-diagnostic.exe" "$WORK/prefix/bin/"
touch "$WORK/prefix/share/remote-diagnostic/skin.xml" "$WORK/prefix/share/remote-diagnostic/messages.xml"

status=0
(cd "$WORK/start in" && timeout 60 "$WINE" "$WORK/prefix/bin/remote-diagnostic.exe" \
    >"$WORK/stdout.txt" 2>"$WORK/stderr.txt") || status=$?
said="$(tr -d '\r' <"$WORK/stderr.txt")"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

[ "$status" -eq 1 ] || fail "exit status $status, expected 1 (124: it did not end within 60 s)"
grep -q "the skins and messages.xml were not found; looked in:" <<<"$said" || fail "no clear error"
# Wine names the Unix folder through its Z: drive.
expected="Z:$(sed 's|/|\\|g' <<<"$WORK/prefix/bin/resource")"
grep -qxF "  $expected" <<<"$said" || fail "the folder beside the program is not named ($expected)"
[ "$(grep -c '^  ' <<<"$said")" -eq 1 ] || fail "it names other folders than the one beside it"
grep -qi "share" <<<"$said" && fail "a Linux data folder was looked in"
[ -z "$(ls -A "$WORK/start in")" ] || fail "start-up wrote into the working directory: $(ls -A "$WORK/start in")"
if [ "$failed" -ne 0 ]; then
    echo "stderr was:"
    echo "$said"
    exit 1
fi
echo "ok: exit 1, looked in $expected only"
