#!/usr/bin/env bash
# The Windows installer as a user installs it, under Wine in a prefix of its own: a silent
# install (/S), the program started from the Start-menu shortcut (its target and working
# directory), its first window seen, the program closed, a silent uninstall, and nothing left:
# no program folder, no shortcut, no uninstall entry, no working folder. Also the uninstall
# entry's fields (version, publisher, icon, size) and THIRD-PARTY-NOTICES.txt, installed and in
# the .zip, naming what the .exe files are built with.
#   install_test.sh BUILD_DIR      (the Windows build; the package is made first)
# Exit status: 0 passed, 1 failed, 77 skipped (no Wine, makensis or Xvfb).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$(cd "$1" && pwd)"
WINE_DIR="${RD_WINE_DIR:-/usr/lib/wine}"
skip() { echo "install_test: skipped: $*"; exit 77; }
[ -x "$WINE_DIR/wine64" ] || skip "no $WINE_DIR/wine64"
for tool in makensis zip unzip x86_64-w64-mingw32-objdump Xvfb xdotool; do command -v "$tool" >/dev/null || skip "no $tool"; done

mapfile -t made < <("$ROOT/scripts/package-windows.sh" "$BUILD")
SETUP="${made[0]}"
[ -f "$SETUP" ] && [ -f "${made[1]}" ] || { echo "install_test: the package was not made"; exit 1; }
ZIP="${made[1]}"
VERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"

WORK="$(mktemp -d /tmp/rd-install-test.XXXXXX)"
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
XVFB_PID=""
PROGRAM_PID=""
# shellcheck source=scripts/x_driver.sh
. "$ROOT/scripts/x_driver.sh"
finish() {
    local status=$?
    set +e
    [ -n "$PROGRAM_PID" ] && xd_stop_pid "$PROGRAM_PID"
    timeout 30 "$WINE_DIR/wineserver" -k 2>/dev/null
    timeout 30 "$WINE_DIR/wineserver" -w 2>/dev/null
    [ -n "$XVFB_PID" ] && xd_stop_pid "$XVFB_PID"
    rm -rf "$WORK"
    exit "$status"
}
trap finish EXIT
wine() { timeout "${WINE_TIMEOUT:-120}" "$WINE_DIR/wine64" "$@"; }

FAILS=0
check() {
    local name="$1"
    shift
    if "$@"; then echo "ok    $name"; else echo "FAIL  $name"; FAILS=$((FAILS + 1)); fi
}

xd_start_xvfb "$WORK/xvfb.log" || exit 1
XVFB_PID="$XD_XVFB_PID"
wine wineboot -i >/dev/null 2>&1
timeout 60 "$WINE_DIR/wineserver" -w || true

C="$WINEPREFIX/drive_c"
PROGRAM_DIR="$C/Program Files/Remote Diagnostic"
USER_DIR="$C/users/$(id -un)"
SHORTCUT="$USER_DIR/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Remote Diagnostic/Remote Diagnostic.lnk"
WORKING_DIR="$USER_DIR/AppData/Local/Remote Diagnostic"
KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\RemoteDiagnostic'

check "the silent install ends well" wine "$SETUP" /S
timeout 60 "$WINE_DIR/wineserver" -w || true
check "the program is under Program Files" test -f "$PROGRAM_DIR/remote-diagnostic.exe"
check "  with its resources beside it" test -f "$PROGRAM_DIR/resource/messages.xml"
check "  and rdiag.exe" test -f "$PROGRAM_DIR/rdiag.exe"
check "the Start-menu shortcut exists" test -f "$SHORTCUT"
check "its working directory exists and is the user's own" test -d "$WORKING_DIR"
check "an uninstaller is registered" bash -c "'$WINE_DIR/wine64' reg query '$KEY' /v UninstallString 2>/dev/null | grep -q uninstall.exe"

# The uninstall entry's fields as Apps & features shows them: `reg query` prints
# "    NAME    REG_TYPE    VALUE".
# A missing value is empty, so that its check fails rather than ending the test.
entry() { "$WINE_DIR/wine64" reg query "$KEY" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p" || true; }
check "  its DisplayVersion is the program's version" test "$(entry DisplayVersion)" = "$VERSION"
check "  its Publisher is named" test "$(entry Publisher)" = "Remote Diagnostic maintainers"
check "  its DisplayIcon is the installed program's icon" \
    test "$(entry DisplayIcon)" = 'C:\Program Files\Remote Diagnostic\remote-diagnostic.exe,0'
# EstimatedSize is in KiB: within 10 % of what the program folder holds (without the
# uninstaller, written after it is measured).
installed_kib=$(($(du -sk --apparent-size "$PROGRAM_DIR" | cut -f1) - $(du -sk --apparent-size "$PROGRAM_DIR/uninstall.exe" | cut -f1)))
estimated_kib=$(($(entry EstimatedSize) + 0))
check "  its EstimatedSize is the installed size ($estimated_kib KiB, folder $installed_kib KiB)" \
    test $((estimated_kib * 10)) -ge $((installed_kib * 9)) -a $((estimated_kib * 10)) -le $((installed_kib * 11))

# The third-party notices beside the program, in the installer and in the .zip alike: every
# component compiled or linked into the .exe files, each with its licence's text.
NOTICES="$PROGRAM_DIR/THIRD-PARTY-NOTICES.txt"
check "THIRD-PARTY-NOTICES.txt is installed beside the program" test -f "$NOTICES"
check "  and is in the .zip beside the program" bash -c \
    "unzip -Z1 '$ZIP' | grep -qx 'remote-diagnostic-$VERSION/THIRD-PARTY-NOTICES.txt'"
check "  the same file in both" bash -c \
    "unzip -p '$ZIP' 'remote-diagnostic-$VERSION/THIRD-PARTY-NOTICES.txt' | cmp -s - '$NOTICES'"
while IFS='|' read -r component licence_words; do
    check "  it names $component with its licence's text" bash -c \
        "tr -d '\r' <'$NOTICES' | grep -q '^$component' && tr -d '\r' <'$NOTICES' | tr '\n' ' ' | grep -q '$licence_words'"
done <<'ROWS'
nlohmann/json|Permission is hereby granted, free of charge
CLI11|Neither the name of the University nor the names of its contributors
MinGW-w64 runtime|Redistributions in source code must retain the accompanying
winpthreads|Neither the name of Lockless Inc. nor the names of its
libgcc and libstdc++|GCC RUNTIME LIBRARY EXCEPTION
ROWS
# Those are all: each .exe imports only DLLs that Windows itself has (Wine's system32 stands in),
# so nothing else is linked or shipped that the notices would have to name.
for exe in remote-diagnostic.exe rdiag.exe; do
    foreign=""
    while read -r dll; do
        [ -f "$C/windows/system32/${dll,,}" ] || foreign="$foreign $dll"
    done < <(x86_64-w64-mingw32-objdump -p "$PROGRAM_DIR/$exe" | sed -n 's/^\s*DLL Name: //p')
    check "  $exe imports only Windows' own DLLs${foreign:+ (not:$foreign)}" test -z "$foreign"
done

# The shortcut as the Start menu starts it: Wine's start resolves the link (target and working
# directory). The program's window then shows; a second start would meet message 42 instead.
"$WINE_DIR/wine64" start /wait "C:\\users\\$(id -un)\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Remote Diagnostic\\Remote Diagnostic.lnk" \
    >"$WORK/program.log" 2>&1 &
PROGRAM_PID=$!
window=""
for _ in $(seq 1 150); do
    window="$(xdotool search --onlyvisible --classname remote-diagnostic.exe 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.2
done
check "the installed program shows its first window" test -n "$window"
if [ -n "$window" ]; then
    read -r _ _ width height < <(xd_geometry "$window")
    check "  the main frame (799 x 666)" test "$width" -eq 799 -a "$height" -eq 666
    # The language menu's second item: the setting goes into the shortcut's working directory.
    xd_click "$window" 641 28
    menu=""
    for _ in $(seq 1 25); do
        menu="$(xdotool search --onlyvisible --classname remote-diagnostic.exe 2>/dev/null | grep -vx "$window" | head -n 1 || true)"
        [ -n "$menu" ] && break
        sleep 0.2
    done
    if [ -n "$menu" ]; then
        read -r mx my mw mh < <(xd_geometry "$menu")
        xdotool mousemove $((mx + mw / 2)) $((my + mh * 3 / 4)) sleep 0.2 click 1
    fi
    for _ in $(seq 1 50); do grep -q "LanguageIndex=1" "$WORKING_DIR/setting.ini" 2>/dev/null && break; sleep 0.2; done
    check "  it runs in the shortcut's working directory (setting.ini there)" grep -q "LanguageIndex=1" "$WORKING_DIR/setting.ini"
    # Under Wine without a window manager the menu's end holds the UI thread for up to 2 s.
    sleep 3
    # The close button: the program ends by itself.
    xd_click "$window" 769 28
fi
for _ in $(seq 1 100); do kill -0 "$PROGRAM_PID" 2>/dev/null || break; sleep 0.2; done
check "the program ends from its close button" bash -c "! kill -0 $PROGRAM_PID 2>/dev/null"
xd_stop_pid "$PROGRAM_PID" || true
PROGRAM_PID=""
timeout 60 "$WINE_DIR/wineserver" -w || true

check "the silent uninstall ends well" wine "$PROGRAM_DIR/uninstall.exe" /S
# The uninstaller goes on from a copy of itself in the temporary folder: wait for it.
timeout 60 "$WINE_DIR/wineserver" -w || true
check "nothing is left under Program Files" test ! -e "$PROGRAM_DIR"
check "no shortcut is left" test ! -e "$(dirname "$SHORTCUT")"
check "no working folder is left" test ! -e "$WORKING_DIR"
check "no uninstall entry is left" bash -c "! '$WINE_DIR/wine64' reg query '$KEY' >/dev/null 2>&1"

if [ "$FAILS" -ne 0 ]; then
    echo "install_test: $FAILS checks failed"
    exit 1
fi
echo "install_test: every check passed"
