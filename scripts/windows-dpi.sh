#!/usr/bin/env bash
# The Windows build at 96, 144 and 192 DPI: remote-diagnostic.exe under Wine on a private
# 2560x1600 X server, its prefix set to each DPI as a user sets it (LogPixels, then the prefix
# restarted), on the PC side of a private network and mount namespace with the service stand-in
# (so that the session comes up and the connect button opens the network-number dialog). At each
# DPI: the main window, the network-number dialog, the language menu and the chat page, each
# sized as at 96 DPI times the scale (within 2 %), with a screenshot of each; clicks at the
# click points of 96 DPI times the scale. Whether each text fits its box is measured by
# ui_dpi_win32_test (every skin, both languages, the three DPIs); the screenshots show it.
#
#   scripts/windows-dpi.sh --win-bin DIR --host-bin DIR [--out DIR]
#     --win-bin   folder of remote-diagnostic.exe and its resource folder
#     --host-bin  folder of the Linux stand-ins zt-standin and vci-standin
#     --out       where screenshots and records go (default: a temporary folder, kept on failure)
#
# Exit status: 0 passed, 1 failed, 77 skipped (needs root, Wine, Xvfb, xdotool, ImageMagick).
set -euo pipefail

SCRIPT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WIN_BIN=""
HOST_BIN=""
OUT=""
NETWORK_NUMBER="12345678"
UNKNOWN_NUMBER="87654321"
NODE_ADDRESS="4f2a91c3d7"

while [ $# -gt 0 ]; do
    case "$1" in
        --win-bin) WIN_BIN="$2"; shift 2 ;;
        --host-bin) HOST_BIN="$2"; shift 2 ;;
        --out) OUT="$2"; shift 2 ;;
        *) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done

skip() { echo "windows-dpi: skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root: network and mount namespaces"
# shellcheck source=scripts/wine_session.sh
. "$SCRIPT_DIR/wine_session.sh"
why="$(ws_session_unavailable_reason "$WIN_BIN" "$HOST_BIN")"
[ -z "$why" ] || skip "$why"
EXE="$(cd "$WIN_BIN" && pwd)/remote-diagnostic.exe"

ws_make_folders windows-dpi

# shellcheck source=scripts/x_driver.sh
. "$SCRIPT_DIR/x_driver.sh"

FAILS=0
XVFB_PID=""
WS_PID=""
HOLD_PID=""
finish() {
    local status=$?
    set +e
    [ -n "$WS_PID" ] && xd_stop_pid "$WS_PID"
    ws_stop_wine
    ws_stop_network
    [ -n "$XVFB_PID" ] && xd_stop_pid "$XVFB_PID"
    ws_remove_folders "$status"
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

check() { # check NAME COMMAND...
    local name="$1"
    shift
    if "$@"; then
        echo "ok    $name"
    else
        echo "FAIL  $name"
        FAILS=$((FAILS + 1))
    fi
}

# Click points in the main window at 96 DPI (skin.xml; the pages lie at (1, 100)), as the other
# end-to-end tests'.
CHAT_OPTION="245 80"
MENU_BUTTON="641 28"
CLOSE_BUTTON="769 28"
CONNECT_BUTTON="714 629"
# Sizes at 96 DPI: the main window's skin, the size the session page creates the dialog with,
# the language menu's skin.
MAIN_SIZE="799 666"
DIALOG_SIZE="640 480"
MENU_SIZE="150 84"

DPI=96
scaled() { echo $((($1 * DPI + 48) / 96)); } # a 96-DPI length at DPI
click() { # click "X Y" (96-DPI window coordinates) in the main window
    local x y
    read -r x y <<<"$1"
    xd_click "$WINDOW" "$(scaled "$x")" "$(scaled "$y")"
}

# The window's size is SIZE (96 DPI) times the scale, within 2 %; notes it in the table.
sized_as() { # sized_as WINDOW "W H" WHAT
    local w h gw gh
    read -r w h <<<"$2"
    read -r _ _ gw gh < <(xd_geometry "$1") || return 1
    echo "$3 $DPI ${gw}x${gh} $(scaled "$w")x$(scaled "$h")" >>"$OUT/sizes.txt"
    python3 - "$gw" "$gh" "$w" "$h" "$DPI" <<'EOF'
import sys
gw, gh, w, h, dpi = (int(v) for v in sys.argv[1:6])
factor = dpi / 96
ok = abs(gw - w * factor) <= 0.02 * w * factor and abs(gh - h * factor) <= 0.02 * h * factor
print(f"      {gw}x{gh}, wanted {w * factor:.0f}x{h * factor:.0f}")
sys.exit(0 if ok else 1)
EOF
}

program_windows() { xdotool search --onlyvisible --pid "$WS_PID" 2>/dev/null | wc -l; }
# A visible window of the program other than the main window (dialog, menu).
other_window() {
    local w
    for _ in $(seq 1 50); do
        w="$(xdotool search --onlyvisible --pid "$WS_PID" 2>/dev/null | while read -r id; do
            [ "$id" != "$WINDOW" ] && echo "$id"; done | head -n 1)"
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}
wait_windows() { # wait_windows COUNT: until the program shows COUNT windows (10 s at most)
    for _ in $(seq 1 50); do [ "$(program_windows)" -eq "$1" ] && return 0; sleep 0.2; done
    return 1
}
wait_file() { # wait_file FILE TEXT SECONDS
    for _ in $(seq 1 $(($3 * 5))); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.2
    done
    return 1
}
ended() { # ended SECONDS
    for _ in $(seq 1 $(($1 * 5))); do
        kill -0 "$WS_PID" 2>/dev/null || { wait "$WS_PID" 2>/dev/null || true; WS_PID=""; return 0; }
        sleep 0.2
    done
    return 1
}

# The prefix's DPI as the user sets it (both places Wine reads it from), then the prefix
# restarted so that it takes it.
set_prefix_dpi() { # set_prefix_dpi DPI
    local key
    for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
        timeout 60 "$WS_WINE_DIR/wine64" reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 || return 1
    done
    ws_stop_wine
}

# --- Set-up ----------------------------------------------------------------------------------
XD_SCREEN=2560x1600 xd_start_xvfb "$OUT/xvfb.log" "$RUN/x11" || exit 1
XVFB_PID="$XD_XVFB_PID"
cat >"$RUN/scenario.json" <<EOF
{
  "node": {"address": "$NODE_ADDRESS", "online": true},
  "networks": [{"number": "$NETWORK_NUMBER", "name": "diagnosis", "status": "OK",
                "assignedAddresses": ["10.147.17.5/24"]}]
}
EOF
ws_start_network "$HOST_BIN" || exit 1
ws_make_prefix || { echo "windows-dpi: the Wine prefix could not be made" >&2; exit 1; }
: >"$OUT/sizes.txt"

for DPI in 96 144 192; do
    echo "at $DPI DPI (scale $((DPI * 100 / 96)) %)"
    check "the prefix is set to $DPI DPI" set_prefix_dpi "$DPI"
    ws_start_program "$EXE" "$OUT/remote-diagnostic-$DPI.log"
    if ! WINDOW="$(xd_window_of "$WS_PID" 60)"; then
        check "the main window opens" false
        break
    fi
    # The session comes up (the node address is asked for) and the connect button is enabled.
    check "the session reaches the service" wait_file "$RUN/zt-standin.log" "REQUEST GET /status" 30
    sleep 1.5
    check "the main window is $MAIN_SIZE times the scale" sized_as "$WINDOW" "$MAIN_SIZE" main
    xd_shot "$OUT/main-$DPI.png" "$WINDOW"

    click "$CONNECT_BUTTON"
    if dialog="$(other_window)"; then
        sleep 0.6
        check "the network-number dialog is $DIALOG_SIZE times the scale" sized_as "$dialog" "$DIALOG_SIZE" dialog
        xd_type "$UNKNOWN_NUMBER"
        xd_shot "$OUT/dialog-$DPI.png" "$dialog"
        xd_key Return
        check "  Enter closes it" wait_windows 1
    else
        check "the connect button opens the network-number dialog" false
    fi

    click "$MENU_BUTTON"
    if menu="$(other_window)"; then
        sleep 0.4
        check "the language menu is $MENU_SIZE times the scale" sized_as "$menu" "$MENU_SIZE" menu
        xd_shot "$OUT/menu-$DPI.png" "$menu"
        xd_key Escape
        check "  Esc closes it" wait_windows 1
    else
        check "the menu button opens the language menu" false
    fi

    click "$CHAT_OPTION"
    sleep 0.8
    xd_shot "$OUT/chat-$DPI.png" "$WINDOW"
    click "$CLOSE_BUTTON"
    check "the close button ends the program" ended 30
    [ -z "$WS_PID" ] || { xd_stop_pid "$WS_PID"; WS_PID=""; }
done

echo "window dpi measured wanted:"
sed 's/^/      /' "$OUT/sizes.txt"
if [ "$FAILS" -ne 0 ]; then
    echo "windows-dpi: $FAILS checks failed"
    exit 1
fi
echo "windows-dpi: every check passed; screenshots in $OUT"
