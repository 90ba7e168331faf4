#!/usr/bin/env bash
# A whole remote session on the stand-ins, in a private network and mount namespace.
#
# With a display ($DISPLAY set and answering) the program opens for you: type the network number
# it prints, watch the session log, and chat; lines you type in this terminal are said by the
# vehicle interface. Without a display it starts its own X server and plays the session itself
# with real input events, writing screenshots and the stand-ins' records into a folder that it
# names at the end.
#
#   scripts/demo.sh [--headless] [--windows] [--bin DIR] [--out DIR]
#
# With --windows the program is the Windows build's remote-diagnostic.exe (build-windows/), run
# under Wine in a prefix of the session's own whose C:\ProgramData\ZeroTier\One is the service
# stand-in's home; the stand-ins are the Windows build's Linux helpers (build-windows/host/bin).
#
# Needs root (network and mount namespaces; the program reads the service's token, which only
# root may read). Called by `./run demo` after the build.
set -euo pipefail

SCRIPT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$SCRIPT_DIR/.." && pwd)"
BIN="$ROOT/build/bin"
OUT=""
HEADLESS=0
WINDOWS=0
NETWORK_NUMBER="12345678"

while [ $# -gt 0 ]; do
    case "$1" in
        --headless) HEADLESS=1; shift ;;
        --windows) WINDOWS=1; BIN="$ROOT/build-windows/host/bin"; shift ;;
        --bin) BIN="$(cd "$2" && pwd)"; shift 2 ;;
        --out) OUT="$2"; shift 2 ;;
        *) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done

if [ "$(id -u)" -ne 0 ]; then
    cat >&2 <<EOF
The demo needs root. It creates private network and mount namespaces (nothing of this machine's
network or files changes), and the program, like on Windows where it asks for administrator
rights, must be able to read the ZeroTier service's token. Run it again as root:

    sudo ./run demo
EOF
    exit 1
fi
EXE="$ROOT/build-windows/bin/remote-diagnostic.exe"
if [ "$WINDOWS" -eq 1 ]; then
    [ -f "$EXE" ] || { echo "demo: $EXE is missing; build first (./run build --preset windows)" >&2; exit 1; }
    for exe in zt-standin vci-standin; do
        [ -x "$BIN/$exe" ] || { echo "demo: $BIN/$exe is missing; build first (./run build --preset windows)" >&2; exit 1; }
    done
    # shellcheck source=scripts/wine_session.sh
    . "$SCRIPT_DIR/wine_session.sh"
    why="$(ws_unavailable_reason)"
    [ -z "$why" ] || { echo "demo: $why" >&2; exit 1; }
else
    for exe in remote-diagnostic zt-standin vci-standin; do
        [ -x "$BIN/$exe" ] || { echo "demo: $BIN/$exe is missing; build first (./run build)" >&2; exit 1; }
    done
fi

if [ -z "$OUT" ]; then
    # Beside the build that played it.
    OUT="$ROOT/build/demo/$(date +%Y%m%d-%H%M%S)"
    [ "$WINDOWS" -eq 0 ] || OUT="$ROOT/build-windows/demo/$(date +%Y%m%d-%H%M%S)"
fi
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
# The session's working folder (the stand-ins' homes, the program's working directory) is private
# and goes at the end; its records are copied into OUT.
RUN="$(mktemp -d /tmp/rd-demo-session.XXXXXX)"

# shellcheck source=scripts/x_driver.sh
. "$SCRIPT_DIR/x_driver.sh"

XVFB_PID=""
PROGRAM_PID=""
finish() {
    local status=$?
    set +e
    [ -n "$PROGRAM_PID" ] && xd_stop_pid "$PROGRAM_PID"
    [ "$WINDOWS" -eq 1 ] && ws_stop_wine
    if [ -n "${HOLD_PID:-}" ]; then
        # Closing the supervisor's input ends the session: stand-ins stopped, namespaces deleted.
        eval "exec ${HOLD[1]}>&-" 2>/dev/null
        wait "$HOLD_PID" 2>/dev/null
    fi
    [ -n "$XVFB_PID" ] && xd_stop_pid "$XVFB_PID"
    [ -n "${XDG_RUNTIME_DIR_DEMO:-}" ] && rm -rf "$XDG_RUNTIME_DIR_DEMO"
    cp "$RUN/zt-standin.log" "$OUT/zt-standin-requests.txt" 2>/dev/null
    cp "$RUN/vci-standin.log" "$OUT/vci-standin-record.txt" 2>/dev/null
    cp "$RUN/config/remote-diagnostic/setting.ini" "$OUT/setting.ini" 2>/dev/null
    rm -rf "$RUN"
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

display_works() {
    [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

if [ "$HEADLESS" -eq 0 ] && [ -n "${DISPLAY:-}" ]; then
    case "$DISPLAY" in
        :* | unix:*) ;;
        *)
            # The program runs in a private network namespace, which reaches an X server through
            # its socket file only, not over TCP (as with ssh -X).
            echo "demo: the display $DISPLAY is reached over TCP, which the private network cannot use;"
            echo "      playing the session on a private X server instead."
            HEADLESS=1 ;;
    esac
fi
if [ "$HEADLESS" -eq 0 ] && ! display_works; then
    [ -n "${DISPLAY:-}" ] && echo "demo: the display $DISPLAY does not answer (with sudo, keep DISPLAY and XAUTHORITY:" \
        "sudo --preserve-env=DISPLAY,XAUTHORITY ./run demo); playing the session on a private X server."
    HEADLESS=1
fi
if [ "$HEADLESS" -eq 1 ]; then
    # Room for the window at 200% scaling too.
    XD_SCREEN=1800x1400 xd_start_xvfb "$OUT/xvfb.log"
    XVFB_PID="$XD_XVFB_PID"
fi

echo "Setting up the private network (PC 10.147.17.5 on zt0, vehicle interface 10.147.17.20)..."
coproc HOLD { exec "$SCRIPT_DIR/netns-session.sh" hold "$RUN" --bin "$BIN" \
    --scenario "$SCRIPT_DIR/demo-scenario.json" --vci-arg --label --vci-arg "VAS6154-demo" \
    --vci-arg --chat-label --vci-arg "VAS6154" --vci-arg --peer --vci-arg 10.147.17.5 2>&1; }
HOLD_PID=$!
ready=""
read -r -t 30 ready <&"${HOLD[0]}" || true
case "$ready" in
    ready*) ;;
    *) echo "demo: the session could not be set up: $ready" >&2
       # The holder may still be running: show what it printed for a moment, then let the exit
       # trap stop it.
       timeout 2 cat <&"${HOLD[0]}" >&2 || true
       exit 1 ;;
esac

XDG_RUNTIME_DIR_DEMO="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR_DEMO"

if [ "$WINDOWS" -eq 1 ]; then
    echo "Making the session's Wine prefix (about 10 s)..."
    ws_make_prefix || { echo "demo: the Wine prefix could not be made" >&2; exit 1; }
fi

start_program() {
    if [ "$WINDOWS" -eq 1 ]; then
        ws_start_program "$EXE" "$OUT/remote-diagnostic.log"
        PROGRAM_PID="$WS_PID"
        return
    fi
    "$SCRIPT_DIR/netns-session.sh" pc "$RUN" env DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" \
        XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR_DEMO" XDG_CONFIG_HOME="$RUN/config" QT_QPA_PLATFORM=xcb ${QT_SCALE_FACTOR:+QT_SCALE_FACTOR=$QT_SCALE_FACTOR} \
        "$BIN/remote-diagnostic" >"$OUT/remote-diagnostic.log" 2>&1 &
    PROGRAM_PID=$!
}

if [ "$HEADLESS" -eq 0 ]; then
    start_program
    cat <<EOF

The program is open on your display.
  1. Click "Connect" and type the network number  $NETWORK_NUMBER  then OK.
     The service stand-in first answers "access denied" twice, then lets this PC in.
  2. The vehicle interface VAS6154-demo at 10.147.17.20 is found and the chat opens.
  3. Open the chat page and write to it; what the vehicle interface receives is logged in
     $RUN/vci-standin.log  (try: tail -f on it in another terminal)
  4. Lines you type HERE are sent by the vehicle interface to the program's chat.
Close the program's window (or press Ctrl+C here) to end the demo; the records are then
copied to $OUT.

EOF
    while kill -0 "$PROGRAM_PID" 2>/dev/null; do
        if read -r -t 1 line; then
            printf '%s\n' "$line" >"$RUN/vci.in"
        fi
    done
    wait "$PROGRAM_PID" 2>/dev/null || true
    PROGRAM_PID=""
    echo "The program has ended. The stand-ins' records are in: $OUT"
    exit 0
fi

# Without a display: play the session as a user would, with real input events.
# shellcheck source=scripts/demo_steps.sh
. "$SCRIPT_DIR/demo_steps.sh"
demo_play
echo
echo "The demo has finished. Screenshots and the stand-ins' records are in:"
echo "    $OUT"
