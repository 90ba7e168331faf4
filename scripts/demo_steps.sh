# The demo's session without a display, played as a user would with real input events. Sourced by
# demo.sh after the private network is up and Xvfb runs; uses its variables (OUT, RUN, BIN,
# NETWORK_NUMBER, PROGRAM_PID) and the x_driver.sh functions. Every wait is bounded.

# Where a user clicks, in main-window coordinates: read from the tests' one copy of the click
# points (tests/support/program_layout.h), with the pages' origin from ui/main_frame_layout.h.
# Each "constexpr Point kConnectButton {kPageX + 713, kPageY + 529};" becomes
# DS_CONNECT_BUTTON="714 629". Fails when a point the demo clicks is missing.
ds_load_points() { # ds_load_points SOURCE_ROOT
    local root="$1" name x y var kPageX kPageY
    kPageX="$(sed -n 's/^ *constexpr int kPageX = \([0-9][0-9]*\);.*/\1/p' "$root/ui/main_frame_layout.h")"
    kPageY="$(sed -n 's/^ *constexpr int kPageY = \([0-9][0-9]*\);.*/\1/p' "$root/ui/main_frame_layout.h")"
    [ -n "$kPageX" ] && [ -n "$kPageY" ] || { echo "demo: no page origin in ui/main_frame_layout.h" >&2; return 1; }
    while IFS='|' read -r name x y; do
        # kConnectButton -> CONNECT_BUTTON; the coordinates are sums of numbers and kPageX/kPageY.
        var="DS_$(printf '%s' "${name#k}" | sed 's/\([a-z0-9]\)\([A-Z]\)/\1_\2/g' | tr '[:lower:]' '[:upper:]')"
        [[ "$x$y" =~ ^[kPageXY0-9\ +]+$ ]] || { echo "demo: cannot read the point $name" >&2; return 1; }
        printf -v "$var" '%d %d' "$((x))" "$((y))"
    done < <(sed -n 's/^ *constexpr Point \(k[A-Za-z0-9]*\) {\([^,}]*\), *\([^}]*\)};.*/\1|\2|\3/p' \
        "$root/tests/support/program_layout.h")
    for var in DS_SESSION_OPTION DS_CHAT_OPTION DS_MENU_BUTTON DS_CLOSE_BUTTON DS_CONNECT_BUTTON \
        DS_DISCONNECT_BUTTON DS_MESSAGE_INPUT; do
        [ -n "${!var:-}" ] || { echo "demo: no click point for $var in tests/support/program_layout.h" >&2; return 1; }
    done
}
ds_load_points "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)" || exit 1

DS_STEP=0

ds_say() { printf '  %s\n' "$*"; }

# Screenshot of the main window as step N, with a name.
ds_shot() {
    DS_STEP=$((DS_STEP + 1))
    local file
    file="$(printf '%s/%02d-%s.png' "$OUT" "$DS_STEP" "$1")"
    xd_shot "$file" "$DS_WINDOW" && ds_say "screenshot $(basename "$file")"
}

# The same with the main window widened by EXTRA pixels to the right (a menu that pops out of it).
ds_shot_wide() {
    DS_STEP=$((DS_STEP + 1))
    local file extra="$2" X Y WIDTH HEIGHT
    file="$(printf '%s/%02d-%s.png' "$OUT" "$DS_STEP" "$1")"
    eval "$(xdotool getwindowgeometry --shell "$DS_WINDOW")"
    "$XD_IMPORT" -window root "$file.full.png" 2>/dev/null || return 1
    "$XD_CONVERT" "$file.full.png" -crop "$((WIDTH + extra))x${HEIGHT}+${X}+${Y}" +repage "$file"
    rm -f "$file.full.png"
    ds_say "screenshot $(basename "$file")"
}

ds_click() { # ds_click "X Y"
    # shellcheck disable=SC2086
    xd_click "$DS_WINDOW" $1
}

# Waits until FILE contains TEXT (fixed string), at most SECONDS.
ds_wait_file() {
    local file="$1" text="$2" seconds="$3"
    for _ in $(seq 1 $((seconds * 5))); do
        grep -qF -- "$text" "$file" 2>/dev/null && return 0
        sleep 0.2
    done
    return 1
}

# Waits until the service stand-in's record has at least COUNT lines matching PATTERN.
ds_wait_requests() {
    local pattern="$1" count="$2" seconds="$3" seen
    for _ in $(seq 1 $((seconds * 5))); do
        seen="$(grep -cE -- "$pattern" "$RUN/zt-standin.log" 2>/dev/null || true)"
        [ "${seen:-0}" -ge "$count" ] && return 0
        sleep 0.2
    done
    return 1
}

ds_program_windows() { xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | wc -l; }

# The stand-in's network ID for the demo's number: controller (planet offset 178) + number's low 24 bits.
ds_network_id() {
    local controller
    controller="$(od -An -tx1 -j178 -N5 "$RUN/zt-home/planet" | tr -d ' \n')"
    printf '%s%06x\n' "$controller" "$((10#$NETWORK_NUMBER & 0xFFFFFF))"
}

demo_play() {
    echo "Starting remote-diagnostic on the private display $DISPLAY..."
    start_program
    DS_WINDOW="$(xd_window_of "$PROGRAM_PID" 20)" || { echo "demo: the program opened no window" >&2; return 1; }
    sleep 0.5
    local nwid
    nwid="$(ds_network_id)"

    ds_wait_requests 'REQUEST GET /status' 1 15 || { echo "demo: the program did not ask the service" >&2; return 1; }
    sleep 1
    ds_shot started
    ds_say "the program asked the service for its node address"

    echo "Trying a network number the controller does not know..."
    local windows
    windows="$(ds_program_windows)"
    ds_click "$DS_CONNECT_BUTTON"
    for _ in $(seq 1 25); do [ "$(ds_program_windows)" -gt "$windows" ] && break; sleep 0.2; done
    sleep 0.4
    xd_type "87654321"
    xd_key Return
    sleep 3
    ds_shot not-found
    ds_say "the unknown network is reported in red"

    echo "Connecting to network $NETWORK_NUMBER..."
    windows="$(ds_program_windows)"
    ds_click "$DS_CONNECT_BUTTON"
    for _ in $(seq 1 25); do [ "$(ds_program_windows)" -gt "$windows" ] && break; sleep 0.2; done
    sleep 0.4
    ds_shot network-id-dialog
    xd_type "$NETWORK_NUMBER"
    ds_shot network-number-typed
    xd_key Return
    ds_wait_requests "REQUEST POST /network/$nwid" 1 10 || { echo "demo: no join request" >&2; return 1; }
    ds_say "joined network $nwid"
    # The scenario answers: one poll requesting configuration, two polls access denied, then OK.
    ds_wait_requests "REQUEST GET /network/$nwid" 2 10
    sleep 0.5
    ds_shot access-denied
    ds_wait_requests "REQUEST GET /network/$nwid" 4 15
    ds_say "the network is up; looking for the vehicle interface"
    sleep 3.5
    ds_shot interface-found

    echo "Chatting..."
    ds_click "$DS_CHAT_OPTION"
    sleep 0.5
    ds_click "$DS_MESSAGE_INPUT"
    xd_type "Hello from the workshop PC. Ready for the diagnosis?"
    ds_shot chat-typed
    xd_key Return
    if ds_wait_file "$RUN/vci-standin.log" "text: Hello from the workshop PC" 10; then
        ds_say "the vehicle interface received the message"
    else
        echo "demo: the vehicle interface did not receive the message" >&2
    fi
    printf '%s\n' "Hello, this is the vehicle 🚗 Engine off, ignition on, ready 𝄞" >"$RUN/vci.in"
    sleep 1.5
    ds_shot chat-both-ways
    # Back on the session page, the next message marks the chat page option until it is shown.
    ds_click "$DS_SESSION_OPTION"
    sleep 0.5
    printf '%s\n' "Fault memory read: 2 entries." >"$RUN/vci.in"
    sleep 1.5
    ds_shot unread-mark
    ds_click "$DS_CHAT_OPTION"
    sleep 0.5

    echo "Switching the language to Chinese..."
    windows="$(ds_program_windows)"
    ds_click "$DS_MENU_BUTTON"
    sleep 0.8
    ds_shot_wide language-menu 120
    local menu
    menu="$(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | while read -r w; do
        [ "$w" != "$DS_WINDOW" ] && echo "$w"; done | head -n 1)"
    if [ -n "$menu" ]; then
        eval "$(xdotool getwindowgeometry --shell "$menu")"
        # The second item (中文) lies in the lower half of the menu.
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 3 / 4)) sleep 0.2 click 1
        sleep 1
        # Under Wine without a window manager, the menu's end holds the UI thread for up to 2 s.
        [ "${WINDOWS:-0}" -eq 1 ] && sleep 2
    fi
    ds_shot chinese-chat
    ds_click "$DS_SESSION_OPTION"
    sleep 0.5
    ds_shot chinese-session

    echo "Disconnecting..."
    ds_click "$DS_DISCONNECT_BUTTON"
    ds_wait_requests "REQUEST DELETE /network/$nwid" 1 10 && ds_say "left network $nwid"
    sleep 1
    ds_shot disconnected

    echo "Closing the program..."
    ds_click "$DS_CLOSE_BUTTON"
    for _ in $(seq 1 100); do kill -0 "$PROGRAM_PID" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$PROGRAM_PID" 2>/dev/null; then
        echo "demo: the program did not end" >&2
    else
        wait "$PROGRAM_PID" 2>/dev/null || true
        PROGRAM_PID=""
        ds_say "the program has ended"
    fi

    # The same program at 200% scaling (Qt's), in the language now saved in setting.ini.
    if [ "${WINDOWS:-0}" -eq 0 ]; then
        echo "Opening it once more at 200% scaling..."
        QT_SCALE_FACTOR=2 start_program
        if DS_WINDOW="$(xd_window_of "$PROGRAM_PID" 20)"; then
            sleep 2
            ds_shot scaled-200-percent
        fi
        xd_stop_pid "$PROGRAM_PID"
        PROGRAM_PID=""
    fi

    # The records: what the service stand-in served, what the vehicle interface received.
    echo
    echo "What the service stand-in served:"
    grep -E '^REQUEST' "$RUN/zt-standin.log" | awk '{print "  " $2, $3, $6}' | uniq -c | sed 's/^/ /'
    echo "What the vehicle interface received and said:"
    grep -E '^(label|text|sent):? ' "$RUN/vci-standin.log" | sed 's/^/    /'
}
