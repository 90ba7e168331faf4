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
    DS_PAGE_X="$kPageX"
    DS_PAGE_Y="$kPageY"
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

# The states a user waits for, read from the screen: how many pixels of the page area (the log
# box, the chat list) are within TOLERANCE of a colour, and whether the window still looks as it
# did. Colours of the log's error line and of the peer's chat lines:
DS_ERROR_RGB="255 0 0"
DS_PEER_RGB="0 121 107"

ds_colour_count() { # ds_colour_count "R G B" TOLERANCE
    xd_shot_area "$RUN/demo-page.png" "$DS_WINDOW" "$DS_PAGE_X $DS_PAGE_Y 797 565" || { echo 0; return; }
    xd_colour_count "$RUN/demo-page.png" "$1" "$2"
}

# Waits until at least MIN pixels of the page show the colour, at most SECONDS.
ds_wait_colour() { # ds_wait_colour "R G B" TOLERANCE MIN SECONDS
    local end=$((SECONDS + $4))
    while [ "$SECONDS" -lt "$end" ]; do
        [ "$(ds_colour_count "$1" "$2")" -ge "$3" ] && return 0
        sleep 0.3
    done
    return 1
}

# A fingerprint of the main window's pixels now.
ds_window_print() {
    local file="$RUN/demo-window.png"
    xd_shot "$file" "$DS_WINDOW" 2>/dev/null || return 0
    "$XD_CONVERT" "$file" rgb:- 2>/dev/null | md5sum
}

# Waits until the main window no longer looks as PRINT (ds_window_print before the step).
ds_wait_window_change() { # ds_wait_window_change PRINT SECONDS
    local end=$((SECONDS + $2))
    while [ "$SECONDS" -lt "$end" ]; do
        [ "$(ds_window_print)" != "$1" ] && return 0
        sleep 0.3
    done
    return 1
}

# Clicks Connect until the network number dialog opens (the button stays disabled while the
# program asks the service or ends an attempt; a click on it then does nothing), then waits until
# the dialog has the keyboard focus. Bounded: 30 s for the dialog, 5 s for the focus.
ds_open_dialog() {
    local windows end dialog="" w
    windows="$(ds_program_windows)"
    end=$((SECONDS + 30))
    while [ -z "$dialog" ] && [ "$SECONDS" -lt "$end" ]; do
        ds_click "$DS_CONNECT_BUTTON"
        for _ in $(seq 1 10); do
            [ "$(ds_program_windows)" -gt "$windows" ] && { dialog=1; break; }
            sleep 0.2
        done
    done
    [ -n "$dialog" ] || { echo "demo: the network number dialog did not open" >&2; return 1; }
    end=$((SECONDS + 5))
    while [ "$SECONDS" -lt "$end" ]; do
        w="$(xdotool getwindowfocus 2>/dev/null || true)"
        [ -n "$w" ] && [ "$w" != "$DS_WINDOW" ] && xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null \
            | grep -qx -- "$w" && return 0
        sleep 0.2
    done
    return 0
}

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
    # Where the program keeps its language: the Windows build in its working directory.
    DS_SETTING_FILE="$RUN/config/remote-diagnostic/setting.ini"
    [ "${WINDOWS:-0}" -eq 1 ] && DS_SETTING_FILE="$RUN/work/setting.ini"
    local nwid
    nwid="$(ds_network_id)"

    ds_wait_requests 'REQUEST GET /status' 1 15 || { echo "demo: the program did not ask the service" >&2; return 1; }
    ds_shot started
    ds_say "the program asked the service for its node address"

    echo "Trying a network number the controller does not know..."
    ds_open_dialog || return 1
    xd_type "87654321"
    xd_key Return
    ds_wait_colour "$DS_ERROR_RGB" 40 20 30 || { echo "demo: no line in red for the unknown number" >&2; return 1; }
    ds_shot not-found
    ds_say "the unknown network is reported in red"

    echo "Connecting to network $NETWORK_NUMBER..."
    ds_open_dialog || return 1
    ds_shot network-id-dialog
    xd_type "$NETWORK_NUMBER"
    ds_shot network-number-typed
    xd_key Return
    ds_wait_requests "REQUEST POST /network/$nwid" 1 10 || { echo "demo: no join request" >&2; return 1; }
    ds_say "joined network $nwid"
    # The scenario answers: one poll requesting configuration, two polls access denied, then OK.
    ds_wait_requests "REQUEST GET /network/$nwid" 2 10
    sleep 0.5 # the line's drawing, for the screenshot
    ds_shot access-denied
    ds_wait_requests "REQUEST GET /network/$nwid" 4 15
    ds_say "the network is up; looking for the vehicle interface"
    # The interface answers the search; the program shows it and opens the chat.
    local print
    ds_wait_file "$RUN/vci-standin.log" "reply to " 30 || { echo "demo: the vehicle interface was not found" >&2; return 1; }
    sleep 0.5 # the line's drawing, for the screenshot
    ds_shot interface-found

    echo "Chatting..."
    ds_click "$DS_CHAT_OPTION"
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
    ds_wait_colour "$DS_PEER_RGB" 20 50 15 || echo "demo: the vehicle interface's line is not shown" >&2
    ds_shot chat-both-ways
    # Back on the session page, the next message marks the chat page option until it is shown.
    ds_click "$DS_SESSION_OPTION"
    print="$(ds_window_print)"
    printf '%s\n' "Fault memory read: 2 entries." >"$RUN/vci.in"
    ds_wait_window_change "$print" 10 || echo "demo: the chat option shows no unread mark" >&2
    ds_shot unread-mark
    ds_click "$DS_CHAT_OPTION"

    echo "Switching the language to Chinese..."
    local windows menu="" english
    english="$(ds_window_print)"
    windows="$(ds_program_windows)"
    ds_click "$DS_MENU_BUTTON"
    for _ in $(seq 1 25); do [ "$(ds_program_windows)" -gt "$windows" ] && break; sleep 0.2; done
    menu="$(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | while read -r w; do
        [ "$w" != "$DS_WINDOW" ] && echo "$w"; done | head -n 1)"
    ds_shot_wide language-menu 120
    if [ -n "$menu" ]; then
        eval "$(xdotool getwindowgeometry --shell "$menu")"
        # The second item (中文) lies in the lower half of the menu.
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 3 / 4)) sleep 0.2 click 1
        # The choice is saved, the menu goes (under Wine without a window manager its end holds
        # the UI thread for up to 2 s), then the window's texts differ from the English ones.
        ds_wait_file "$DS_SETTING_FILE" "LanguageIndex=1" 10 || echo "demo: the language was not saved" >&2
        for _ in $(seq 1 50); do
            xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | grep -qx -- "$menu" || break
            sleep 0.2
        done
        ds_wait_window_change "$english" 10 || echo "demo: the window's texts did not change" >&2
    else
        echo "demo: the language menu did not open" >&2
    fi
    ds_shot chinese-chat
    print="$(ds_window_print)"
    ds_click "$DS_SESSION_OPTION"
    ds_wait_window_change "$print" 5 || true
    ds_shot chinese-session

    echo "Disconnecting..."
    print="$(ds_window_print)"
    ds_click "$DS_DISCONNECT_BUTTON"
    ds_wait_requests "REQUEST DELETE /network/$nwid" 1 10 && ds_say "left network $nwid"
    ds_wait_window_change "$print" 5 || true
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
            # Drawn once the service has answered: the node address line in the log.
            ds_wait_requests 'REQUEST GET /status' 2 15
            sleep 1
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
