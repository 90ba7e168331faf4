#!/usr/bin/env bash
# End to end with the Windows build: remote-diagnostic.exe under Wine on a private X server, on
# the PC side of a private network and mount namespace (its C:\ProgramData\ZeroTier\One is the
# service stand-in's home), the vehicle-interface stand-in across the veth pair, driven with real
# pointer and key events at the same click points as the Linux end-to-end test. Texts are read
# back from the RichEdit as a user copies them (select all, copy), colours from screenshots, the
# chat bytes and every network's leave from the stand-ins' records. Three ways out: the close
# button, the window manager's close request (WM_DELETE_WINDOW, which Wine turns into SC_CLOSE),
# Windows' own end request for the process (taskkill without /F: WM_CLOSE to its window), and the
# end of the user's session (wineboot --end-session: WM_QUERYENDSESSION, WM_ENDSESSION). Last, a
# peer that floods the chat page at full rate: after 30 s of it the close button, still during the
# flood, ends the program within 3 s and every network is left. Then a whole session by the
# keyboard alone: connect with the number, the interface found, a chat line, disconnect, close.
# Last, two interfaces: both are listed, the user moves the chat to the second, and what is
# written then reaches the second only.
#
#   scripts/windows-e2e.sh --win-bin DIR --host-bin DIR --tool DIR [--out DIR]
#     --win-bin   folder of remote-diagnostic.exe and its resource folder
#     --host-bin  folder of the Linux stand-ins zt-standin and vci-standin
#     --tool      folder of x-window-tool (the Linux build's tests/)
#     --out       where screenshots and records go (default: a temporary folder, kept on failure)
#
# Exit status: 0 passed, 1 failed, 77 skipped (needs root, Wine, Xvfb, xdotool, ImageMagick).
set -euo pipefail

SCRIPT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$SCRIPT_DIR/.." && pwd)"
WIN_BIN=""
HOST_BIN=""
TOOL_DIR=""
OUT=""
NETWORK_NUMBER="12345678"
UNKNOWN_NUMBER="87654321"
NODE_ADDRESS="4f2a91c3d7"

while [ $# -gt 0 ]; do
    case "$1" in
        --win-bin) WIN_BIN="$2"; shift 2 ;;
        --host-bin) HOST_BIN="$2"; shift 2 ;;
        --tool) TOOL_DIR="$2"; shift 2 ;;
        --out) OUT="$2"; shift 2 ;;
        *) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done

skip() { echo "windows-e2e: skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root: network and mount namespaces, and the service's token that only an administrator may read"
# shellcheck source=scripts/wine_session.sh
. "$SCRIPT_DIR/wine_session.sh"
why="$(ws_session_unavailable_reason "$WIN_BIN" "$HOST_BIN")"
[ -z "$why" ] || skip "$why"
[ -x "$TOOL_DIR/x-window-tool" ] || skip "no $TOOL_DIR/x-window-tool (the Linux build makes it: ./run build)"
EXE="$(cd "$WIN_BIN" && pwd)/remote-diagnostic.exe"

ws_make_folders windows-e2e

# shellcheck source=scripts/x_driver.sh
. "$SCRIPT_DIR/x_driver.sh"

FAILS=0
XVFB_PID=""
WS_PID=""
OWN_PID=""
FLOOD_PID=""
finish() {
    local status=$?
    set +e
    [ -n "$WS_PID" ] && xd_stop_pid "$WS_PID"
    ws_stop_wine
    [ -n "$OWN_PID" ] && xd_stop_pid "$OWN_PID"
    [ -n "$FLOOD_PID" ] && xd_stop_pid "$FLOOD_PID"
    stop_network
    [ -n "$XVFB_PID" ] && xd_stop_pid "$XVFB_PID"
    cp "$RUN/zt-standin.log" "$OUT/zt-standin-requests.txt" 2>/dev/null
    cp "$RUN/vci-standin.log" "$OUT/vci-standin-record.txt" 2>/dev/null
    cp "$RUN/vci2-standin.log" "$OUT/vci2-standin-record.txt" 2>/dev/null
    # What the stand-ins said on their error output (why one ended, if it did).
    for err in zt-standin.err vci-standin.err vci2-standin.err; do
        [ -s "$RUN/$err" ] && cp "$RUN/$err" "$OUT/$err"
    done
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

# Click points in the main window (skin.xml; the pages lie at (1, 100)), as the Linux test's.
SESSION_OPTION="91 80"
CHAT_OPTION="245 80"
MENU_BUTTON="641 28"
CLOSE_BUTTON="769 28"
INFO_BOX="399 358"
CONNECT_BUTTON="714 629"
DISCONNECT_BUTTON="582 629"
SAVE_LOG_BUTTON="80 629"
NEXT_INTERFACE_BUTTON="369 629"
MESSAGE_LIST="399 300"
MESSAGE_INPUT="399 563"
# The page area (the log box and the chat list lie in it).
PAGE="1 100 797 565"

# Colours the program draws with: the log's information and error colours, the chat's own and
# the peer's.
INFO_RGB="110 123 202"
ERROR_RGB="255 0 0"
OWN_RGB="52 76 168"
PEER_RGB="0 121 107"

message() { # the English text of message N, as the program shows it
    python3 - "$ROOT/resource/messages.xml" "$1" <<'EOF'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
entry = root.find("ENG").find("IDS_" + sys.argv[2])
print(entry.text if entry is not None and entry.text else "")
EOF
}

click() { # click "X Y" in the main window
    # shellcheck disable=SC2086
    xd_click "$WINDOW" $1
}

# What a user copies out of a text box: click in it, select all, copy; then the click again ends
# the selection so that screenshots show the box's own colours.
copy_text_of() {
    click "$1"
    xd_key ctrl+a
    xd_key ctrl+c
    sleep 0.3
    "$TOOL_DIR/x-window-tool" clipboard 2>/dev/null || true
    click "$1"
}
log_text() { copy_text_of "$INFO_BOX"; }
# The clipboard as x-window-tool prints it holds no NUL byte (Wine hands over the Windows text's
# terminator with it).
clipboard_has_no_nul() { [ "$("$TOOL_DIR/x-window-tool" clipboard 2>/dev/null | tr -cd '\000' | wc -c)" -eq 0 ]; }

# Types TEXT into the chat's message input and reads the field back before the caller presses
# Enter. Under load, xdotool's typing of a character that is not on the keyboard map (it remaps a
# spare key for it and puts the map back) can race Wine's reading of the map and lose the character:
# then the field is cleared and TEXT typed again, slower, at most three times in all.
type_message() { # type_message TEXT
    local text="$1" got="" delay
    for delay in 40 150 400; do
        click "$MESSAGE_INPUT"
        xd_key ctrl+a BackSpace
        xdotool type --delay "$delay" -- "$text"
        sleep 0.3
        got="$(copy_text_of "$MESSAGE_INPUT")"
        [ "$got" = "$text" ] && return 0
        echo "      the message input held '$got' after typing '$text' (delay $delay ms)"
    done
    return 1
}

wait_log() { # wait_log TEXT SECONDS
    local text="$1" seconds="$2"
    for _ in $(seq 1 "$seconds"); do
        log_text | grep -qF -- "$text" && return 0
        sleep 1
    done
    return 1
}

wait_file() { # wait_file FILE TEXT SECONDS
    for _ in $(seq 1 $(($3 * 5))); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.2
    done
    return 1
}

# The newest session log the program kept in the prefix's Local AppData; empty when none.
newest_session_log() {
    find "$WINEPREFIX/drive_c/users" -path "*/AppData/Local/Remote Diagnostic/logs/session-*.log" \
        -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -n 1 | cut -d' ' -f2-
}

starts_with_file() { # starts_with_file PREFIX_FILE FILE: FILE begins with PREFIX_FILE's bytes
    local size
    size="$(stat -c %s "$1" 2>/dev/null)" || return 1
    [ "$size" -gt 0 ] && cmp -s -n "$size" "$1" "$2"
}

requests() { grep -cE -- "$1" "$RUN/zt-standin.log" 2>/dev/null || true; }

wait_requests() { # wait_requests PATTERN COUNT SECONDS
    for _ in $(seq 1 $(($3 * 5))); do
        [ "$(requests "$1")" -ge "$2" ] && return 0
        sleep 0.2
    done
    return 1
}

# Pixels of the page area within TOLERANCE of colour "R G B" (at least MIN of them).
page_has_colour() { # page_has_colour "R G B" TOLERANCE MIN
    local count
    xd_shot_area "$RUN/page.png" "$WINDOW" "$PAGE" || return 1
    count="$(xd_colour_count "$RUN/page.png" "$1" "$2")"
    [ "${count:-0}" -ge "$3" ]
}

program_windows() { xdotool search --onlyvisible --pid "$WS_PID" 2>/dev/null | wc -l; }

start_program() {
    RECORD_START="$(wc -l <"$RUN/zt-standin.log")"
    ws_start_program "$EXE" "$OUT/remote-diagnostic.log"
    WINDOW="$(xd_window_of "$WS_PID" 60)" || return 1
    sleep 1
}

# The stand-in's record since the program's start.
records_since_start() { tail -n +"$((RECORD_START + 1))" "$RUN/zt-standin.log"; }

connect() { # connect NUMBER
    local before
    before="$(program_windows)"
    click "$CONNECT_BUTTON"
    for _ in $(seq 1 50); do [ "$(program_windows)" -gt "$before" ] && break; sleep 0.2; done
    sleep 0.6
    [ -n "${SHOT_DIALOG:-}" ] && xd_shot "$SHOT_DIALOG" "$WINDOW"
    xd_type "$1"
    xd_key Return
}

# connect, timed from Enter: ENTER_TO_JOIN_MS until the join request reaches the service (the
# worker logs the Joining lines before it asks; the record is read every 10 ms), then
# ENTER_TO_DIALOG_MS until the dialog is seen gone (each look at the windows takes tens of
# milliseconds itself); "over 5000" when it took longer. The time includes xdotool's own run.
connect_timed() { # connect_timed NUMBER
    local before joins start elapsed=0
    before="$(program_windows)"
    click "$CONNECT_BUTTON"
    for _ in $(seq 1 50); do [ "$(program_windows)" -gt "$before" ] && break; sleep 0.2; done
    sleep 0.6
    xd_type "$1"
    joins="$(requests "^REQUEST POST /network/")"
    ENTER_TO_JOIN_MS="over 5000"
    ENTER_TO_DIALOG_MS="over 5000"
    start="$(date +%s%N)"
    # xdotool itself, not xd_key: that one rests 0.3 s after the key.
    xdotool key Return
    while [ "$elapsed" -lt 5000 ]; do
        elapsed=$((($(date +%s%N) - start) / 1000000))
        if [ "$(requests "^REQUEST POST /network/")" -gt "$joins" ]; then
            ENTER_TO_JOIN_MS="$elapsed"
            break
        fi
        sleep 0.01
    done
    while [ "$elapsed" -lt 5000 ]; do
        elapsed=$((($(date +%s%N) - start) / 1000000))
        if [ "$(program_windows)" -le "$before" ]; then
            ENTER_TO_DIALOG_MS="$elapsed"
            break
        fi
        sleep 0.01
    done
}
within_ms() { [[ "$1" =~ ^[0-9]+$ ]] && [ "$1" -lt "$2" ]; } # within_ms MEASURED BUDGET

# The program ended by itself within SECONDS, and the last word on the network is a leave.
ended_and_left() { # ended_and_left SECONDS
    local nwid="$NETWORK_ID"
    for _ in $(seq 1 $(($1 * 5))); do
        kill -0 "$WS_PID" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$WS_PID" 2>/dev/null; then
        echo "      the program did not end"
        return 1
    fi
    wait "$WS_PID" 2>/dev/null || true
    WS_PID=""
    local last
    last="$(records_since_start | grep -E "^REQUEST (POST|DELETE) /network/$nwid" | tail -n 1)"
    case "$last" in
        "REQUEST DELETE"*) return 0 ;;
        *) echo "      the last request on the network: ${last:-none}"; return 1 ;;
    esac
}

connect_and_wait_up() {
    wait_log "$NODE_ADDRESS" 30 || return 1
    connect "$NETWORK_NUMBER"
    wait_log "$(message 17)" 40
}

# Connected, searching, and the own datagrams under way for three of their intervals.
connect_amid_own_traffic() {
    connect_and_wait_up || return 1
    wait_log "$(message 52)" 10 || return 1
    "$SCRIPT_DIR/netns-session.sh" pc "$RUN" python3 "$SCRIPT_DIR/own_traffic.py" 10.147.17.5 10.147.17.5 6154 1.5 60 \
        >"$RUN/own-traffic.out" 2>&1 &
    OWN_PID=$!
    wait_file "$RUN/own-traffic.out" sending 10 || return 1
    sleep 4.5
    ! log_text | grep -qF -- "$(message 35)"
}
# The program ended within SECONDS of START (date +%s.%N), every network left (unless
# --not-left: the service could not be reached); prints the figure.
ended_within() { # ended_within SECONDS START [--not-left]
    local limit="$1" start="$2" took
    while kill -0 "$WS_PID" 2>/dev/null; do
        took="$(echo "$(date +%s.%N) - $start" | bc)"
        if [ "$(echo "$took > $limit" | bc)" -eq 1 ]; then
            echo "      the program did not end within $limit s"
            return 1
        fi
        sleep 0.05
    done
    took="$(echo "$(date +%s.%N) - $start" | bc)"
    printf '      ended after %.2f s\n' "$took"
    if [ "${3:-}" = --not-left ]; then
        wait "$WS_PID" 2>/dev/null || true
        WS_PID=""
        return 0
    fi
    ended_and_left 1
}
stop_own_traffic() {
    # In a list: its wait for the stopped sender returns the signal's status, which set -e would take.
    if [ -n "$OWN_PID" ]; then xd_stop_pid "$OWN_PID" || true; fi
    OWN_PID=""
}

# --- Set-up ----------------------------------------------------------------------------------
# The server's socket in a folder of this run, which the PC side gets as its /tmp/.X11-unix (see
# xd_start_xvfb): no X server of another network namespace can take it over.
XD_SCREEN=1280x900 xd_start_xvfb "$OUT/xvfb.log" "$RUN/x11" || exit 1
XVFB_PID="$XD_XVFB_PID"
cat >"$RUN/scenario.json" <<EOF
{
  "node": {"address": "$NODE_ADDRESS", "online": true},
  "networks": [{"number": "$NETWORK_NUMBER", "name": "diagnosis", "requestingPolls": 1, "deniedPolls": 2,
                "status": "OK", "assignedAddresses": ["10.147.17.5/24"]}]
}
EOF
# The private network with both stand-ins; more arguments for vci-standin follow as --vci-arg pairs.
start_network() { # start_network [--vci-arg ARG]...
    ws_start_network "$HOST_BIN" --vci-arg --label --vci-arg "VAS6154 e2e" --vci-arg --chat-label --vci-arg vci \
        --vci-arg --peer --vci-arg 10.147.17.5 "$@"
}
stop_network() { ws_stop_network; }
start_network || exit 1
ws_make_prefix || { echo "windows-e2e: the Wine prefix could not be made" >&2; exit 1; }
NETWORK_ID="$(od -An -tx1 -j178 -N5 "$RUN/zt-home/planet" | tr -d ' \n')$(printf '%06x' $((10#$NETWORK_NUMBER & 0xFFFFFF)))"
echo "windows-e2e: network $NETWORK_NUMBER is $NETWORK_ID; program $EXE"

# --- 1. A whole session, closed by the close button ---------------------------------------------
echo "1. a whole session, closed by the close button"
check "the main window opens" start_program
check "the node address is logged" wait_log "$(message 6) $NODE_ADDRESS" 30
SHOT_DIALOG="$OUT/windows-network-id-dialog.png" connect "$UNKNOWN_NUMBER"
check "an unknown number: message 15" wait_log "$(message 15)" 30
check "  in the error colour" page_has_colour "$ERROR_RGB" 40 20
check "  the unknown network is left at once" \
    wait_requests "^REQUEST DELETE /network/${NETWORK_ID:0:10}$(printf '%06x' $((10#$UNKNOWN_NUMBER & 0xFFFFFF)))" 1 5
# Under Wine on this X server without a window manager, hiding a window held the dialog on screen
# for 2 s after Enter; the attempt starts at Enter, as on Linux (15 ms there).
connect_timed "$NETWORK_NUMBER"
echo "      Enter to the join request at the service: $ENTER_TO_JOIN_MS ms; to the dialog seen gone: $ENTER_TO_DIALOG_MS ms"
check "Enter starts the attempt within 500 ms (its join request reaches the service)" within_ms "$ENTER_TO_JOIN_MS" 500
check "Enter closes the network-number dialog within 500 ms" within_ms "$ENTER_TO_DIALOG_MS" 500
check "access denied (message 16)" wait_log "$(message 16)" 30
check "connected (message 17)" wait_log "$(message 17)" 30
check "the interface is found (message 35)" wait_log "$(message 35) VAS6154 e2e" 30
LOG="$(log_text)"
check "  the copied log ends without a NUL byte" clipboard_has_no_nul
check "  access denied is logged once" test "$(grep -cF -- "$(message 16)" <<<"$LOG")" -eq 1
check "  the log is in the information colour" page_has_colour "$INFO_RGB" 20 50
check "one join" test "$(records_since_start | grep -cE "^REQUEST POST /network/$NETWORK_ID")" -eq 1
xd_shot "$OUT/windows-session.png" "$WINDOW"

click "$CHAT_OPTION"
check "the PC's line is in the message input" type_message "hello from the PC"
xd_key Return
check "the peer receives the PC's line" wait_file "$RUN/vci-standin.log" "text: hello from the PC" 15
check "  as one datagram from the PC's address" grep -qF "received 60 bytes from 10.147.17.5:" "$RUN/vci-standin.log"
check "  with the node address as its label" grep -qF "label: $NODE_ADDRESS" "$RUN/vci-standin.log"
check "Chinese and a character outside the BMP are in the message input" type_message "诊断 ok 😀"
xd_key Return
check "the peer receives Chinese and a character outside the BMP" wait_file "$RUN/vci-standin.log" "text: 诊断 ok 😀" 15
printf '%s\n' "hello from the vehicle" >"$RUN/vci.in"
printf '%s\n' "车辆就绪 😀🚗✅𝄞 ready" >"$RUN/vci.in"
CHAT="$(copy_text_of "$MESSAGE_LIST")"
for _ in 1 2 3 4 5; do
    grep -qF -- "𝄞 ready" <<<"$CHAT" && break
    sleep 1
    CHAT="$(copy_text_of "$MESSAGE_LIST")"
done
printf '%s\n' "$CHAT" >"$OUT/chat-copied.txt"
check "  the peer's line" grep -qF -- "hello from the vehicle" <<<"$CHAT"
check "  Chinese, emoji, a symbol and a character outside the BMP" grep -qF -- "车辆就绪 😀🚗✅𝄞 ready" <<<"$CHAT"
check "  own lines in the own colour" page_has_colour "$OWN_RGB" 20 50
check "  the peer's in the peer colour" page_has_colour "$PEER_RGB" 20 50
xd_shot "$OUT/windows-chat.png" "$WINDOW"

before="$(program_windows)"
click "$MENU_BUTTON"
for _ in $(seq 1 25); do [ "$(program_windows)" -gt "$before" ] && break; sleep 0.2; done
menu="$(xdotool search --onlyvisible --pid "$WS_PID" 2>/dev/null | while read -r w; do
    [ "$w" != "$WINDOW" ] && echo "$w"; done | head -n 1)"
if [ -n "$menu" ]; then
    # The second item (中文) lies in the lower half of the menu.
    read -r mx my mw mh < <(xd_geometry "$menu")
    xdotool mousemove $((mx + mw / 2)) $((my + mh * 3 / 4)) sleep 0.2 click 1
fi
check "the language menu saves Chinese in the working directory" wait_file "$RUN/work/setting.ini" "LanguageIndex=1" 10
# The texts change once the menu has gone and the frame has redrawn.
sleep 1
click "$SESSION_OPTION"
sleep 1
xd_shot "$OUT/windows-chinese.png" "$WINDOW"
click "$DISCONNECT_BUTTON"
check "disconnect leaves the network" wait_requests "^REQUEST DELETE /network/$NETWORK_ID" 1 15
# The network-number dialog offers the last number used, selected: Enter alone joins it again.
before="$(program_windows)"
click "$CONNECT_BUTTON"
for _ in $(seq 1 50); do [ "$(program_windows)" -gt "$before" ] && break; sleep 0.2; done
sleep 0.6
xd_key Return
check "the dialog offers the last number: Enter alone joins it again" \
    wait_requests "^REQUEST POST /network/$NETWORK_ID" 2 15
# Save log through the system's save dialog: a path typed into its name field.
SAVED="$RUN/saved-session.log"
rm -f "$SAVED"
before="$(program_windows)"
click "$SAVE_LOG_BUTTON"
for _ in $(seq 1 50); do [ "$(program_windows)" -gt "$before" ] && break; sleep 0.2; done
sleep 1.5
xd_shot "$OUT/windows-save-dialog.png" "$WINDOW"
xd_key ctrl+a
xd_type "Z:${SAVED//\//\\}"
xd_key Return
for _ in $(seq 1 50); do [ -s "$SAVED" ] && break; sleep 0.2; done
check "Save log writes the file chosen in the save dialog" test -s "$SAVED"
click "$CLOSE_BUTTON"
check "the close button ends the program, every network left" ended_and_left 30
LOG_FILE="$(newest_session_log)"
check "the session's log file is kept in Local AppData\\Remote Diagnostic\\logs" test -n "$LOG_FILE"
check "  with its lines, their times and colour markers" \
    grep -qE -- "^[0-2][0-9]:[0-5][0-9]:[0-5][0-9] \[error\] $(message 15)" "$LOG_FILE"
check "  Save log wrote the same lines" starts_with_file "$SAVED" "$LOG_FILE"
check "  never the service's token" \
    bash -c '! grep -qF -- "$1" "$2"' _ "$(cat "$RUN/zt-home/authtoken.secret")" "$LOG_FILE"

# --- 2. The window manager's close request ------------------------------------------------------
echo "2. the window manager's close request"
rm -f "$RUN/work/setting.ini"
check "the main window opens" start_program
check "connected" connect_and_wait_up
check "WM_DELETE_WINDOW is sent" "$TOOL_DIR/x-window-tool" close "$WINDOW"
check "the program ends, every network left" ended_and_left 30

# --- 3. Windows' end request for the process ----------------------------------------------------
echo "3. an end request for the process (taskkill)"
check "the main window opens" start_program
check "connected" connect_and_wait_up
check "taskkill asks the program to end" "$SCRIPT_DIR/netns-session.sh" pc "$RUN" env WINEPREFIX="$WINEPREFIX" \
    WINEDEBUG=-all timeout 30 "$WS_WINE_DIR/wine64" taskkill /im remote-diagnostic.exe
check "the program ends, every network left" ended_and_left 30

# --- 4. The end of the user's session (log-off) ------------------------------------------------
echo "4. the end of the session (WM_QUERYENDSESSION, WM_ENDSESSION)"
check "the main window opens" start_program
check "connected" connect_and_wait_up
check "Wine ends the session" "$SCRIPT_DIR/netns-session.sh" pc "$RUN" env WINEPREFIX="$WINEPREFIX" \
    WINEDEBUG=-all timeout 60 "$WS_WINE_DIR/wine64" wineboot --end-session
check "the program ends, every network left" ended_and_left 30

# --- 5. Closing while the PC sends to itself and no interface answers --------------------------
# One datagram every 1.5 s from the PC's address to its own port 6154, while vci-standin answers
# only to the request's source port, where the program never listens: every discovery pass meets
# own traffic and nothing else. The close button, taskkill (WM_CLOSE) and the session's end each
# end the program within 3 s of the request, every network left.
echo "5. closing while the PC's own traffic arrives and no interface answers"
ws_stop_wine
stop_network
start_network --vci-arg --fault --vci-arg reply-to-source-port || exit 1
NETWORK_ID="$(od -An -tx1 -j178 -N5 "$RUN/zt-home/planet" | tr -d ' \n')$(printf '%06x' $((10#$NETWORK_NUMBER & 0xFFFFFF)))"

check "the main window opens" start_program
check "connected, searching while own datagrams arrive" connect_amid_own_traffic
start="$(date +%s.%N)"
click "$CLOSE_BUTTON"
check "the close button ends the program within 3 s, every network left" ended_within 3 "$start"
stop_own_traffic

check "the main window opens" start_program
check "connected, searching while own datagrams arrive" connect_amid_own_traffic
start="$(date +%s.%N)"
"$SCRIPT_DIR/netns-session.sh" pc "$RUN" env WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all timeout 30 \
    "$WS_WINE_DIR/wine64" taskkill /im remote-diagnostic.exe >/dev/null 2>&1 &
check "taskkill ends the program within 3 s, every network left" ended_within 3 "$start"
wait $! 2>/dev/null || true
stop_own_traffic

check "the main window opens" start_program
check "connected, searching while own datagrams arrive" connect_amid_own_traffic
start="$(date +%s.%N)"
"$SCRIPT_DIR/netns-session.sh" pc "$RUN" env WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all timeout 60 \
    "$WS_WINE_DIR/wine64" wineboot --end-session >/dev/null 2>&1 &
check "the end of the session ends the program within 3 s, every network left" ended_within 3 "$start"
wait $! 2>/dev/null || true
stop_own_traffic

# --- 6. Closing while the service is frozen ----------------------------------------------------
# SIGSTOP: the service's port still accepts connections, nothing is answered. The close button
# ends the program within about 3 s (3.5 s allowed) all the same; nothing can be left then.
echo "6. closing while the service is frozen"
ZT_PID="$(sed -n 's/^ZT_PID=//p' "$RUN/session.env")"
check "the main window opens" start_program
check "connected" connect_and_wait_up
kill -STOP "$ZT_PID"
start="$(date +%s.%N)"
click "$CLOSE_BUTTON"
check "the close button ends the program within 3.5 s" ended_within 3.5 "$start" --not-left
kill -CONT "$ZT_PID"

# --- 7. A peer flooding the chat at full rate, then the close button ----------------------------
# The interface's address sends chat datagrams as fast as one socket can, from a port of its own
# beside vci-standin's: 40 s of it, the chat page shown, and the close button after 30 s, while
# the flood goes on. The program ends within 3 s, every network left.
echo "7. a flood at full rate with the chat page shown, then the close button"
ws_stop_wine
stop_network
start_network || exit 1
NETWORK_ID="$(od -An -tx1 -j178 -N5 "$RUN/zt-home/planet" | tr -d ' \n')$(printf '%06x' $((10#$NETWORK_NUMBER & 0xFFFFFF)))"
cat >"$RUN/flood_peer.py" <<'PY'
import socket, struct, sys, time
def record(kind, text):
    data = text.encode("utf-16-le")
    return struct.pack("<BH", kind, len(data)) + data
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("10.147.17.20", 0))
s.setblocking(False)
label = record(0, "vci")
end = time.monotonic() + float(sys.argv[1])
sent = failed = n = 0
while time.monotonic() < end:
    for _ in range(1000):
        n += 1
        try:
            s.sendto(label + record(1, "flood %d" % n), ("10.147.17.5", 12345))
            sent += 1
        except OSError:
            failed += 1
print("flood sent %d datagrams (%d failed) in %s s" % (sent, failed, sys.argv[1]), flush=True)
PY
check "the main window opens" start_program
check "connected" connect_and_wait_up
click "$CHAT_OPTION"
# netns-session.sh execs the command: the PID is the peer's own.
"$SCRIPT_DIR/netns-session.sh" remote "$RUN" python3 "$RUN/flood_peer.py" 40 >"$RUN/flood.log" 2>&1 &
FLOOD_PID=$!
sleep 30
check "  the flood is still on" kill -0 "$FLOOD_PID"
# Read off the screen: a copy (select all, copy) during the flood would race the appends. One look
# can miss (once under load none was seen while the screenshot just after showed the flood; a trim
# puts a fresh list in the old one's place, which a look may catch before it is drawn): look again,
# up to 5 s.
page_shows_colour_soon() { # page_shows_colour_soon "R G B" TOLERANCE MIN
    for _ in $(seq 1 10); do
        page_has_colour "$@" && return 0
        sleep 0.5
    done
    return 1
}
check "  the chat page shows the flood in the peer colour" page_shows_colour_soon "$PEER_RGB" 20 50
xd_shot "$OUT/windows-chat-flood.png" "$WINDOW"
start="$(date +%s.%N)"
click "$CLOSE_BUTTON"
check "the close button ends the program within 3 s, every network left" ended_within 3 "$start"
# The peer ends by itself at 40 s (a peer killed here would make wait fail under set -e).
wait "$FLOOD_PID" || true
FLOOD_PID=""
echo "      the peer: $(cat "$RUN/flood.log" 2>/dev/null)"

# --- 8. A whole session by the keyboard alone ---------------------------------------------------
# The pointer stays off the window and every step is a key, on the way the skins' order gives
# (docs/toolkit-skin-format.md, "The keyboard"): Tab counted from the frame's first button, and
# the buttons' mnemonics (Alt+C connect, Alt+O the dialog's OK, Alt+D disconnect), which work
# wherever the focus is; the same keys as the Linux test
# (SessionEndToEnd.WholeSessionByTheKeyboardAlone). The log is read with the keyboard as well: Tab
# to it, select all, copy.
echo "8. a whole session by the keyboard alone"
ws_stop_wine
stop_network
start_network || exit 1
NETWORK_ID="$(od -An -tx1 -j178 -N5 "$RUN/zt-home/planet" | tr -d ' \n')$(printf '%06x' $((10#$NETWORK_NUMBER & 0xFFFFFF)))"
rm -f "$RUN/work/setting.ini"
keys() { # keys KEY [TIMES]
    for _ in $(seq 1 "${2:-1}"); do xd_key "$1"; done
}
copied_log() { # with the focus in the log
    xd_key ctrl+a
    xd_key ctrl+c
    sleep 0.3
    "$TOOL_DIR/x-window-tool" clipboard 2>/dev/null || true
}
log_shows() { # log_shows TEXT SECONDS
    for _ in $(seq 1 "$2"); do
        copied_log | grep -qF -- "$1" && return 0
        sleep 1
    done
    return 1
}
asked_since_start() { # asked_since_start PATTERN SECONDS
    for _ in $(seq 1 $(($2 * 5))); do
        records_since_start | grep -qE -- "$1" && return 0
        sleep 0.2
    done
    return 1
}
xdotool mousemove 1279 899
check "the main window opens" start_program
# What a window manager does with a new window: the keyboard goes to it (Xvfb here has none, and
# Wine takes the X input focus only when asked; the other parts click first).
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
check "the service is asked" asked_since_start "^REQUEST GET /status" 30
sleep 1
# The worker gave the connect button, the last control, the focus: Tab comes round to the frame's
# first button, six more lead into the log.
keys Tab 7
check "Tab into the log: the node address" log_shows "$(message 6) $NODE_ADDRESS" 30
before="$(program_windows)"
dialog_opens() {
    keys alt+c
    for _ in $(seq 1 50); do [ "$(program_windows)" -gt "$before" ] && return 0; sleep 0.2; done
    return 1
}
# Connect by its mnemonic, from the log: Alt+C, Esc, Alt+C again, the number, Alt+O.
check "Alt+C (Connect's mnemonic) opens the dialog" dialog_opens
sleep 0.6
keys Escape
for _ in $(seq 1 25); do [ "$(program_windows)" -le "$before" ] && break; sleep 0.2; done
check "Esc closes the dialog" test "$(program_windows)" -le "$before"
sleep 0.4
check "Alt+C (the focus back in the log) opens the dialog again" dialog_opens
sleep 0.6
xd_type "$NETWORK_NUMBER"
keys alt+o
check "Alt+O (OK's mnemonic) in the dialog joins" asked_since_start "^REQUEST POST /network/$NETWORK_ID" 10
# The focus came back to the log, where it was when the dialog opened.
sleep 1
check "the interface is found (message 35)" log_shows "$(message 35) VAS6154 e2e" 30
keys shift+Tab 2
keys space
keys Tab 3
xd_type "typed without a mouse"
keys Return
check "the peer receives the line typed in the message box" wait_file "$RUN/vci-standin.log" "text: typed without a mouse" 15
keys shift+Tab 4
keys space
keys alt+d
check "Alt+D (Disconnect's mnemonic) leaves the network" asked_since_start "^REQUEST DELETE /network/$NETWORK_ID" 15
sleep 1
# The focus stayed on the session option: the chat and release-notes options, then the log.
keys Tab 3
check "the log says so (message 51)" log_shows "$(message 51)" 10
keys shift+Tab 4
xd_shot "$OUT/windows-keyboard-close-button.png" "$WINDOW"
keys Return
check "Enter on the close button ends the program, every network left" ended_and_left 30

# --- 9. Two interfaces, the second chosen ---------------------------------------------------------
# A second interface at 10.147.17.21 answers 80 ms after the first (so the order they are listed in
# is fixed). Both are listed; the chat starts with the first; "btn_next_iface" moves it to the
# second, and a line written then reaches the second and not the first.
echo "9. two interfaces, the second chosen"
ws_stop_wine
stop_network
start_network --second-vci-arg --label --second-vci-arg VCI-two --second-vci-arg --chat-label \
    --second-vci-arg vci2 --second-vci-arg --peer --second-vci-arg 10.147.17.5 \
    --second-vci-arg --delay-ms --second-vci-arg 80 || exit 1
NETWORK_ID="$(od -An -tx1 -j178 -N5 "$RUN/zt-home/planet" | tr -d ' \n')$(printf '%06x' $((10#$NETWORK_NUMBER & 0xFFFFFF)))"
check "the main window opens" start_program
check "connected" connect_and_wait_up
check "the first interface is listed (message 35)" wait_log "$(message 35) VAS6154 e2e (10.147.17.20)" 30
check "the second interface is listed" wait_log "$(message 35) VCI-two (10.147.17.21)" 30
click "$CHAT_OPTION"
check "a line for the first is in the message input" type_message "to the first"
xd_key Return
check "the chat talks to the first: it receives the line" wait_file "$RUN/vci-standin.log" "text: to the first" 15
click "$SESSION_OPTION"
sleep 0.5
xd_shot "$OUT/windows-two-interfaces.png" "$WINDOW"
click "$NEXT_INTERFACE_BUTTON"
check "the chat is moved to the second (message 76)" wait_log "$(message 76) VCI-two (10.147.17.21)" 15
click "$CHAT_OPTION"
check "a line for the second is in the message input" type_message "to the second"
xd_key Return
check "the second receives it" wait_file "$RUN/vci2-standin.log" "text: to the second" 15
check "  from the PC's address" grep -qF "received 52 bytes from 10.147.17.5:" "$RUN/vci2-standin.log"
xd_shot "$OUT/windows-chat-second.png" "$WINDOW"
# The first had a second to see it, had anything gone its way.
sleep 1
not_in_file() { ! grep -qF -- "$1" "$2"; } # not_in_file TEXT FILE
check "the first does not receive it" not_in_file "to the second" "$RUN/vci-standin.log"
click "$CLOSE_BUTTON"
check "the close button ends the program, every network left" ended_and_left 30

# --- 10. In Chinese, the service killed while connected and started again ----------------------
# Connect is disabled while the service is gone (a click opens no dialog); one line says that the
# connection ended with it, its detail in Chinese; once the service answers again a line says so
# and Connect works, without a restart of the program. No line carries an English word but names.
echo "10. in Chinese: the service killed while connected, then started again"
ws_stop_wine
stop_network
start_network || exit 1
NETWORK_ID="$(od -An -tx1 -j178 -N5 "$RUN/zt-home/planet" | tr -d ' \n')$(printf '%06x' $((10#$NETWORK_NUMBER & 0xFFFFFF)))"
chinese() { # the Chinese text of message N
    python3 - "$ROOT/resource/messages.xml" "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
entry = ET.parse(sys.argv[1]).getroot().find("CHS").find("IDS_" + sys.argv[2])
print(entry.text if entry is not None and entry.text else "")
PY
}
connected_times() { log_text | grep -cF -- "$(chinese 17)" || true; }
wait_connected_times() { # wait_connected_times COUNT SECONDS
    for _ in $(seq 1 "$2"); do
        [ "$(connected_times)" -ge "$1" ] && return 0
        sleep 1
    done
    return 1
}
no_english_but_names() {
    log_text | python3 -c '
import re, sys
names = re.compile(r"ZeroTier One|ZeroTier|IPv4|IPv6|\bID\b|\broot\b|VAS6154 e2e|\b[A-Z]+(_[A-Z]+)+\b|[A-Za-z]:\\\S*|/\S*|\b[0-9a-f]{10,16}\b|[0-9.:]+")
bad = [line for line in sys.stdin.read().splitlines() if re.search("[A-Za-z]{2,}", names.sub("", line))]
for line in bad:
    print("      English in: " + line)
sys.exit(1 if bad else 0)'
}
printf '[PREFER]\r\nLanguageIndex=1\r\n' >"$RUN/work/setting.ini"
check "the main window opens" start_program
check "the node address is logged" wait_log "$NODE_ADDRESS" 30
connect "$NETWORK_NUMBER"
check "connected (message 17, in Chinese)" wait_connected_times 1 40
check "the service is killed" "$SCRIPT_DIR/netns-session.sh" zt-kill "$RUN"
check "  one line: the connection ended (53), the service cannot be used (8)" wait_log "$(chinese 53)$(chinese 8)" 20
check "  its detail in Chinese" wait_log "[$(chinese 230)127.0.0.1:" 2
before="$(program_windows)"
click "$CONNECT_BUTTON"
sleep 2
check "  Connect opens no dialog while the service is gone" test "$(program_windows)" -le "$before"
check "the service is started again" "$SCRIPT_DIR/netns-session.sh" zt-start "$RUN"
check "  a line says it answers again (58)" wait_log "$(chinese 58)" 20
connect "$NETWORK_NUMBER"
check "  Connect works again without a restart" wait_connected_times 2 40
check "  no line of the session carries an English word but names" no_english_but_names
xd_shot "$OUT/windows-chinese-service-back.png" "$WINDOW"
click "$CLOSE_BUTTON"
check "the close button ends the program, every network left" ended_and_left 30
rm -f "$RUN/work/setting.ini"

if [ "$FAILS" -ne 0 ]; then
    echo "windows-e2e: $FAILS checks failed"
    exit 1
fi
echo "windows-e2e: every check passed"
