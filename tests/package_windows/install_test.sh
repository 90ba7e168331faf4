#!/usr/bin/env bash
# The Windows installer as a user installs it, under Wine in a prefix of its own:
# - a silent install (/S): the program, its launcher, the uninstall entry's fields (version,
#   publisher, icon, size), THIRD-PARTY-NOTICES.txt installed and in the .zip, naming what the .exe
#   files are built with; the installer and the uninstaller declare DPI awareness;
# - the one Start-menu shortcut, in the all-users Start menu, started as two users (the second one's
#   "Local AppData" set in the prefix's registry, as Windows gives each user his own): each time the
#   program runs in that user's own settings folder (the language chosen lands in its setting.ini);
# - installing over the running program: it closes (its close: its networks are left, as the
#   service stand-in records) and the new .exe is in place; uninstalling while it runs: the same,
#   and nothing is left;
# - a running copy that refuses to close, and one whose file is in use from another logon session
#   (unseen here): the silent install and uninstall exit 2 and change nothing.
# What Wine cannot show: it has no elevation prompt and one account per prefix, so the program
# starts without a prompt and the second user is that account with another Local AppData folder
# (the registry's User Shell Folders), which is what the launcher reads.
#   install_test.sh BUILD_DIR HOST_BIN REFUSING_EXE
#     BUILD_DIR     the Windows build (the package is made first)
#     HOST_BIN      the host build's stand-ins (zt-standin)
#     REFUSING_EXE  a remote-diagnostic.exe that holds the program's lock and ignores close requests
# Exit status: 0 passed, 1 failed, 77 skipped (no Wine, makensis, Xvfb, xdotool or stand-in).
# Windows only: the Linux packages are the .deb's (tests/package).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$(cd "$1" && pwd)"
HOST_BIN="${2:-}"
REFUSING_EXE="${3:-}"
WINE_DIR="${RD_WINE_DIR:-/usr/lib/wine}"
skip() { echo "install_test: skipped: $*"; exit 77; }
[ -x "$WINE_DIR/wine64" ] || skip "no $WINE_DIR/wine64"
for tool in makensis zip unzip x86_64-w64-mingw32-objdump Xvfb xdotool curl; do command -v "$tool" >/dev/null || skip "no $tool"; done
[ -x "$HOST_BIN/zt-standin" ] || skip "no zt-standin in '$HOST_BIN' (the host build)"
[ -f "$REFUSING_EXE" ] || { echo "install_test: no refusing program at '$REFUSING_EXE'"; exit 1; }

mapfile -t made < <("$ROOT/scripts/package-windows.sh" "$BUILD")
SETUP="${made[0]}"
[ -f "$SETUP" ] && [ -f "${made[1]}" ] || { echo "install_test: the package was not made"; exit 1; }
ZIP="${made[1]}"
VERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"
STAGE="$(dirname "$SETUP")/remote-diagnostic-$VERSION"

WORK="$(mktemp -d /tmp/rd-install-test.XXXXXX)"
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
XVFB_PID=""
STANDIN_PID=""
PROGRAM_PID=""
REFUSING_PID=""
UNSEEN_PID=""
# shellcheck source=scripts/x_driver.sh
. "$ROOT/scripts/x_driver.sh"
finish() {
    local status=$?
    set +e
    [ -n "$PROGRAM_PID" ] && xd_stop_pid "$PROGRAM_PID"
    [ -n "$REFUSING_PID" ] && xd_stop_pid "$REFUSING_PID"
    [ -n "$UNSEEN_PID" ] && xd_stop_pid "$UNSEEN_PID"
    timeout 30 "$WINE_DIR/wineserver" -k 2>/dev/null
    timeout 30 "$WINE_DIR/wineserver" -w 2>/dev/null
    [ -n "$STANDIN_PID" ] && xd_stop_pid "$STANDIN_PID"
    [ -n "$XVFB_PID" ] && xd_stop_pid "$XVFB_PID"
    rm -rf "$WORK"
    exit "$status"
}
trap finish EXIT
wine() { timeout "${WINE_TIMEOUT:-120}" "$WINE_DIR/wine64" "$@"; }
wine_idle() { timeout 60 "$WINE_DIR/wineserver" -w || true; }

FAILS=0
check() {
    local name="$1"
    shift
    if "$@"; then echo "ok    $name"; else echo "FAIL  $name"; FAILS=$((FAILS + 1)); fi
}

xd_start_xvfb "$WORK/xvfb.log" || exit 1
XVFB_PID="$XD_XVFB_PID"
wine wineboot -i >/dev/null 2>&1
wine_idle

# The local service: the stand-in on a port of its own on loopback, its home the prefix's
# C:\ProgramData\ZeroTier\One (the program reads the port there), one network of the diagnosis
# controller joined (as a run that ended badly leaves it): the program leaves it when it closes.
ZT_HOME="$WORK/zt-home"
NETWORK_ID="5e6f7a8b9cbc614e" # the default controller's network number 12345678
mkdir -p "$ZT_HOME" "$WINEPREFIX/drive_c/ProgramData/ZeroTier"
printf '{"networks": [{"number": "12345678", "joined": true}]}\n' >"$WORK/scenario.json"
"$HOST_BIN/zt-standin" --home "$ZT_HOME" --port 0 --ready-file "$WORK/zt.port" --scenario "$WORK/scenario.json" \
    >"$WORK/zt-standin.log" 2>&1 &
STANDIN_PID=$!
for _ in $(seq 1 50); do [ -s "$WORK/zt.port" ] && break; sleep 0.1; done
[ -s "$WORK/zt.port" ] || { echo "install_test: the service stand-in did not start"; cat "$WORK/zt-standin.log"; exit 1; }
ZT_PORT="$(tr -d '[:space:]' <"$WORK/zt.port")"
printf '%s' "$ZT_PORT" >"$ZT_HOME/zerotier-one.port"
ln -s "$ZT_HOME" "$WINEPREFIX/drive_c/ProgramData/ZeroTier/One"
requests() { grep -cE -- "$1" "$WORK/zt-standin.log" 2>/dev/null || true; }
wait_requests() { # wait_requests PATTERN COUNT SECONDS
    for _ in $(seq 1 $(($3 * 5))); do
        [ "$(requests "$1")" -ge "$2" ] && return 0
        sleep 0.2
    done
    return 1
}
STATUS_READ="^REQUEST GET /status .*result=200"
LEFT="^REQUEST DELETE /network/$NETWORK_ID .*result=200 "
join_network() {
    curl -sf -o /dev/null -X POST -H "X-ZT1-Auth: $(tr -d '[:space:]' <"$ZT_HOME/authtoken.secret")" \
        -d '{}' "http://127.0.0.1:$ZT_PORT/network/$NETWORK_ID"
}

C="$WINEPREFIX/drive_c"
PROGRAM_DIR="$C/Program Files/Remote Diagnostic"
USER_DIR="$C/users/$(id -un)"
START_MENU='C:\ProgramData\Microsoft\Windows\Start Menu\Programs'
SHORTCUT="$C/ProgramData/Microsoft/Windows/Start Menu/Programs/Remote Diagnostic/Remote Diagnostic.lnk"
OWN_SHORTCUT="$USER_DIR/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Remote Diagnostic"
WORKING_DIR="$USER_DIR/AppData/Local/Remote Diagnostic"
KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\RemoteDiagnostic'

check "the silent install ends well" wine "$SETUP" /S
wine_idle
check "the program is under Program Files" test -f "$PROGRAM_DIR/remote-diagnostic.exe"
check "  with its resources beside it" test -f "$PROGRAM_DIR/resource/messages.xml"
check "  and its launcher and rdiag.exe" test -f "$PROGRAM_DIR/remote-diagnostic-launcher.exe" -a -f "$PROGRAM_DIR/rdiag.exe"
check "the Start-menu shortcut is in the all-users Start menu" test -f "$SHORTCUT"
check "  and none in the installing user's own" test ! -e "$OWN_SHORTCUT"
check "the installing user's settings folder exists" test -d "$WORKING_DIR"
check "an uninstaller is registered" bash -c "'$WINE_DIR/wine64' reg query '$KEY' /v UninstallString 2>/dev/null | grep -q uninstall.exe"
# The manifests of the installer and of the uninstaller it wrote (the same NSIS stub).
for exe in "$SETUP" "$PROGRAM_DIR/uninstall.exe"; do
    check "$(basename "$exe") declares DPI awareness" \
        bash -c "grep -aq '<dpiAware [^>]*>true</dpiAware>' '$exe'"
done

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
for exe in remote-diagnostic.exe remote-diagnostic-launcher.exe rdiag.exe; do
    foreign=""
    while read -r dll; do
        [ -f "$C/windows/system32/${dll,,}" ] || foreign="$foreign $dll"
    done < <(x86_64-w64-mingw32-objdump -p "$PROGRAM_DIR/$exe" | sed -n 's/^\s*DLL Name: //p')
    check "  $exe imports only Windows' own DLLs${foreign:+ (not:$foreign)}" test -z "$foreign"
done

# Waits, bounded, until no copy of the uninstaller runs in this prefix (Wine's processes show
# their Windows command line and keep the prefix in their environment).
wait_uninstaller_copy() {
    local pid running
    for _ in $(seq 1 100); do
        running=""
        for pid in $(pgrep -if '~nsu[^ ]*\.tmp.un\.exe' || true); do
            tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && running=1
        done
        [ -z "$running" ] && return 0
        sleep 0.3
    done
    return 1
}
# The program as the shortcut starts it: Wine's start resolves the link (the launcher), the
# launcher starts the program. Sets WINDOW and PROGRAM_PID (the program's process, from its window).
start_from_shortcut() {
    WINDOW=""
    PROGRAM_PID=""
    wine start "$START_MENU\\Remote Diagnostic\\Remote Diagnostic.lnk" >>"$WORK/program.log" 2>&1 || return 1
    WINDOW="$(xd_window_of_class remote-diagnostic.exe 30)" || return 1
    PROGRAM_PID="$(xdotool getwindowpid "$WINDOW" 2>/dev/null || true)"
    [ -n "$PROGRAM_PID" ]
}
# The first visible window of CLASS within SECONDS (printed).
xd_window_of_class() {
    local id
    for _ in $(seq 1 $(($2 * 5))); do
        id="$(xdotool search --onlyvisible --classname "$1" 2>/dev/null | head -n 1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}
# The language menu's second item (Chinese): the program writes setting.ini in its working directory.
choose_chinese() {
    local menu=""
    xd_click "$WINDOW" 641 28
    for _ in $(seq 1 25); do
        menu="$(xdotool search --onlyvisible --classname remote-diagnostic.exe 2>/dev/null | grep -vx "$WINDOW" | head -n 1 || true)"
        [ -n "$menu" ] && break
        sleep 0.2
    done
    [ -n "$menu" ] || return 1
    read -r mx my mw mh < <(xd_geometry "$menu")
    xdotool mousemove $((mx + mw / 2)) $((my + mh * 3 / 4)) sleep 0.2 click 1
    # Under Wine without a window manager the menu's end holds the UI thread for up to 2 s.
    sleep 3
}
wait_setting() { # wait_setting FOLDER
    for _ in $(seq 1 50); do grep -q "LanguageIndex=1" "$1/setting.ini" 2>/dev/null && return 0; sleep 0.2; done
    return 1
}
# The program's process ended within SECONDS.
ended_within() { # ended_within SECONDS
    for _ in $(seq 1 $(($1 * 5))); do kill -0 "$PROGRAM_PID" 2>/dev/null || return 0; sleep 0.2; done
    return 1
}
close_program() {
    xd_click "$WINDOW" 769 28
    ended_within 20
}

# The first user: the program runs in that user's settings folder.
check "the installed program shows its first window" start_from_shortcut
if [ -n "$WINDOW" ]; then
    read -r _ _ width height < <(xd_geometry "$WINDOW")
    check "  the main frame (799 x 666)" test "$width" -eq 799 -a "$height" -eq 666
    choose_chinese
    check "  it runs in the user's own settings folder (setting.ini there)" wait_setting "$WORKING_DIR"
    check "the program ends from its close button" close_program
fi
wine_idle

# A second user of the PC: Windows gives each user his own Local AppData; here the prefix's
# registry names another folder (a profile's folder exists once the user has logged on).
SHELL_FOLDERS='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
OWN_LOCAL="$("$WINE_DIR/wine64" reg query "$SHELL_FOLDERS" /v "Local AppData" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Local AppData *REG_[A-Z_]* *//p')"
SECOND_DIR="$C/users/technician2/AppData/Local/Remote Diagnostic"
mkdir -p "$C/users/technician2/AppData/Local"
wine reg add "$SHELL_FOLDERS" /v "Local AppData" /t REG_EXPAND_SZ /d 'C:\users\technician2\AppData\Local' /f >/dev/null 2>&1
check "the second user starts the same shortcut" start_from_shortcut
if [ -n "$WINDOW" ]; then
    check "  the launcher made the second user's settings folder" test -d "$SECOND_DIR"
    choose_chinese
    check "  the program runs there: the second user's choice lands in his own setting.ini" wait_setting "$SECOND_DIR"
    check "  and the first user's setting.ini is as he left it" grep -q "LanguageIndex=1" "$WORKING_DIR/setting.ini"
    check "  the program ends from its close button" close_program
fi
wine reg add "$SHELL_FOLDERS" /v "Local AppData" /t REG_EXPAND_SZ /d "${OWN_LOCAL:-%USERPROFILE%\\AppData\\Local}" /f >/dev/null 2>&1
rm -rf "$C/users/technician2"
wine_idle

# Installing over the running program: it closes as from its close button and leaves its
# network; the new .exe replaces the old one (marked here by bytes after its image, which
# Windows ignores when it loads it).
printf 'an older build' >>"$PROGRAM_DIR/remote-diagnostic.exe"
# Each close so far has left the network: it is joined again, as another run would leave it.
check "the network is joined" join_network
left_before="$(requests "$LEFT")"
reads_before="$(requests "$STATUS_READ")"
check "the installed program runs" start_from_shortcut
check "  and has met the service" wait_requests "$STATUS_READ" $((reads_before + 1)) 30
started="$(date +%s%N)"
check "the silent install over the running program ends well" wine "$SETUP" /S
echo "      (the install took $((($(date +%s%N) - started) / 1000000)) ms)"
check "  the program has ended" ended_within 10
check "  it left its network" wait_requests "$LEFT" $((left_before + 1)) 5
check "  the new .exe is in place" cmp -s "$STAGE/remote-diagnostic.exe" "$PROGRAM_DIR/remote-diagnostic.exe"
PROGRAM_PID=""
wine_idle

# Uninstalling while it runs: the same close, then nothing is left.
check "the network is joined again" join_network
left_before="$(requests "$LEFT")"
reads_before="$(requests "$STATUS_READ")"
check "the installed program runs again" start_from_shortcut
check "  and has met the service" wait_requests "$STATUS_READ" $((reads_before + 1)) 30
check "the silent uninstall while it runs ends well" wine "$PROGRAM_DIR/uninstall.exe" /S
# The uninstaller goes on from a copy of itself in the temporary folder: wait for it.
wine_idle
check "  the program has ended" ended_within 10
check "  it left its network" wait_requests "$LEFT" $((left_before + 1)) 5
PROGRAM_PID=""
check "nothing is left under Program Files" test ! -e "$PROGRAM_DIR"
check "no shortcut is left" test ! -e "$(dirname "$SHORTCUT")"
check "no settings folder of the uninstalling user is left" test ! -e "$WORKING_DIR"
check "no uninstall entry is left" bash -c "! '$WINE_DIR/wine64' reg query '$KEY' >/dev/null 2>&1"

# A running copy that refuses to close: the silent install and uninstall give up after their
# bounded wait, exit 2 and leave the installation as it was.
check "installed again" wine "$SETUP" /S
wine_idle
"$WINE_DIR/wine64" "$REFUSING_EXE" >>"$WORK/refusing.log" 2>&1 &
REFUSING_PID=$!
refusing_window() { xd_window_of_class remote-diagnostic.exe 30 >/dev/null; }
check "a copy that refuses to close runs" refusing_window
printf 'the installed build' >>"$PROGRAM_DIR/remote-diagnostic.exe"
cp "$PROGRAM_DIR/remote-diagnostic.exe" "$WORK/installed.exe"
code=0
started="$(date +%s%N)"
wine "$SETUP" /S || code=$?
echo "      (the install gave up after $((($(date +%s%N) - started) / 1000000)) ms)"
check "  the silent install fails (exit code 2, got $code)" test "$code" -eq 2
check "  and the installed .exe is untouched" cmp -s "$WORK/installed.exe" "$PROGRAM_DIR/remote-diagnostic.exe"
# The uninstaller as registered (QuietUninstallString) hands over to a copy of itself in the
# temporary folder and returns at once, with 0: the copy's decision is seen in the files.
started="$(date +%s%N)"
wine "$PROGRAM_DIR/uninstall.exe" /S || true
check "  the uninstaller's copy gives up, bounded" wait_uninstaller_copy
echo "      (the uninstall gave up after $((($(date +%s%N) - started) / 1000000)) ms)"
# _?= keeps the uninstaller where it is and in this process, so that its exit code is seen. It
# must end the command line unquoted, as a batch file passes it on.
printf '@"C:\\Program Files\\Remote Diagnostic\\uninstall.exe" /S _?=C:\\Program Files\\Remote Diagnostic\r\n@exit /b %%errorlevel%%\r\n' \
    >"$C/uninstall-here.bat"
code=0
wine cmd /c 'C:\uninstall-here.bat' || code=$?
check "  the silent uninstall fails (exit code 2, got $code)" test "$code" -eq 2
check "  the program, its launcher and rdiag.exe are all still installed" \
    test -f "$PROGRAM_DIR/remote-diagnostic.exe" -a -f "$PROGRAM_DIR/remote-diagnostic-launcher.exe" -a -f "$PROGRAM_DIR/rdiag.exe"
check "  the uninstaller, the shortcut and the uninstall entry too" \
    bash -c "test -f '$PROGRAM_DIR/uninstall.exe' -a -f '$SHORTCUT' && '$WINE_DIR/wine64' reg query '$KEY' >/dev/null 2>&1"
check "  the refusing copy still runs" kill -0 "$REFUSING_PID"
xd_stop_pid "$REFUSING_PID" || true
REFUSING_PID=""
wine_idle

# A copy in another user's logon session: its lock and its frame are not seen from this session,
# only its file in use. Standing in for it: the refusing copy as the installed .exe, without them.
cp "$REFUSING_EXE" "$PROGRAM_DIR/remote-diagnostic.exe"
printf 'the installed build' >>"$PROGRAM_DIR/rdiag.exe"
cp "$PROGRAM_DIR/remote-diagnostic.exe" "$WORK/installed.exe"
cp "$PROGRAM_DIR/rdiag.exe" "$WORK/installed-rdiag.exe"
"$WINE_DIR/wine64" 'C:\Program Files\Remote Diagnostic\remote-diagnostic.exe' --unseen >>"$WORK/refusing.log" 2>&1 &
UNSEEN_PID=$!
# Running once Wine has mapped its image.
image_in_use() {
    for _ in $(seq 1 100); do
        grep -q 'Remote Diagnostic/remote-diagnostic.exe' "/proc/$UNSEEN_PID/maps" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
check "a copy that this session cannot see runs the installed .exe" image_in_use
code=0
wine "$SETUP" /S || code=$?
check "  the silent install fails (exit code 2, got $code)" test "$code" -eq 2
check "  and changes no file (the .exe and rdiag.exe as they were)" \
    bash -c "cmp -s '$WORK/installed.exe' '$PROGRAM_DIR/remote-diagnostic.exe' && cmp -s '$WORK/installed-rdiag.exe' '$PROGRAM_DIR/rdiag.exe'"
code=0
wine cmd /c 'C:\uninstall-here.bat' || code=$?
check "  the silent uninstall fails (exit code 2, got $code)" test "$code" -eq 2
check "  and removes nothing" \
    bash -c "test -f '$PROGRAM_DIR/rdiag.exe' -a -f '$PROGRAM_DIR/uninstall.exe' -a -f '$SHORTCUT' && '$WINE_DIR/wine64' reg query '$KEY' >/dev/null 2>&1"
xd_stop_pid "$UNSEEN_PID" || true
UNSEEN_PID=""
wine_idle

check "the silent uninstall ends well once it has gone" wine "$PROGRAM_DIR/uninstall.exe" /S
wine_idle
check "  nothing is left under Program Files" test ! -e "$PROGRAM_DIR"
check "  no shortcut is left" test ! -e "$(dirname "$SHORTCUT")"

if [ "$FAILS" -ne 0 ]; then
    echo "install_test: $FAILS checks failed"
    exit 1
fi
echo "install_test: every check passed"
