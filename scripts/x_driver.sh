# Driving a program on an X display as a user would: real pointer and key events (xdotool),
# screenshots (ImageMagick's import and convert, called by their full paths because another
# `convert` may come first in PATH). Sourced by demo.sh; every wait is bounded.

XD_IMPORT=/usr/bin/import
XD_CONVERT=/usr/bin/convert

# Ends a process that the caller started: TERM, a bounded wait, then KILL.
xd_stop_pid() {
    local pid="$1"
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Starts Xvfb on a display number it picks itself; sets DISPLAY and XD_XVFB_PID.
#   xd_start_xvfb LOG [SOCKET_DIR]
# With SOCKET_DIR (needs root) the server's socket file is SOCKET_DIR/X<n>, not in the shared
# /tmp/.X11-unix: a server started in another network namespace can take a display number in use
# here and replace (then remove) that number's socket there, and a program in yet another network
# namespace would follow it. The server runs in a mount namespace of its own with SOCKET_DIR as
# its /tmp/.X11-unix; give a program in other namespaces the same folder there (netns-session.sh
# hold --x11-dir SOCKET_DIR). Clients in this network namespace use its abstract socket.
xd_start_xvfb() {
    local log="$1" socket_dir="${2:-}" fifo
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    local xvfb=(Xvfb -displayfd 5 -screen 0 "${XD_SCREEN:-1280x800}x24" -nolisten tcp -noreset)
    if [ -n "$socket_dir" ]; then
        mkdir -p "$socket_dir"
        chmod 1777 "$socket_dir"
        # unshare without --fork execs the shell, which execs Xvfb: $! is the server's PID.
        unshare --mount --propagation private /bin/sh -c 'mount --bind "$0" /tmp/.X11-unix && exec "$@"' \
            "$socket_dir" "${xvfb[@]}" 5>"$fifo" >"$log" 2>&1 &
    else
        "${xvfb[@]}" 5>"$fifo" >"$log" 2>&1 &
    fi
    XD_XVFB_PID=$!
    local number=""
    # A loaded machine can take a while to start a server; the read ends as soon as it reports.
    read -r -t 60 number <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$number" ]; then
        echo "x_driver: Xvfb did not start (see $log)" >&2
        xd_stop_pid "$XD_XVFB_PID" # one that is still starting would outlive its caller
        return 1
    fi
    export DISPLAY=":$number"
    unset XAUTHORITY
}

# Waits until PID shows a visible window; prints its id.
xd_window_of() {
    local pid="$1" seconds="${2:-20}" id=""
    for _ in $(seq 1 $((seconds * 5))); do
        id="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}

# Prints "X Y W H" of a window.
xd_geometry() {
    local x y w h
    eval "$(xdotool getwindowgeometry --shell "$1")"
    x="$X" y="$Y" w="$WIDTH" h="$HEIGHT"
    echo "$x $y $w $h"
}

# Clicks at (X, Y) relative to the window's top-left corner.
xd_click() {
    local win="$1" x="$2" y="$3"
    xdotool mousemove --window "$win" "$x" "$y" sleep 0.1 click 1
    sleep 0.3
}

xd_type() {
    xdotool type --delay 40 -- "$1"
    sleep 0.2
}

xd_key() {
    xdotool key --delay 60 "$@"
    sleep 0.3
}

# Screenshot of the whole screen; with a window id also a crop of that window.
xd_shot() {
    local file="$1" win="${2:-}"
    "$XD_IMPORT" -window root "$file.full.png" 2>/dev/null || return 1
    if [ -n "$win" ] && read -r gx gy gw gh < <(xd_geometry "$win" 2>/dev/null); then
        "$XD_CONVERT" "$file.full.png" -crop "${gw}x${gh}+${gx}+${gy}" +repage "$file"
        rm -f "$file.full.png"
    else
        mv "$file.full.png" "$file"
    fi
}

# Screenshot of the area "X Y W H" of a window (window coordinates) in FILE.
xd_shot_area() { # xd_shot_area FILE WINDOW "X Y W H"
    local x y w h gx gy
    read -r x y w h <<<"$3"
    read -r gx gy _ _ < <(xd_geometry "$2") || return 1
    "$XD_IMPORT" -window root -crop "${w}x${h}+$((gx + x))+$((gy + y))" +repage "$1" 2>/dev/null
}

# Prints how many pixels of the image FILE lie within TOLERANCE of colour "R G B" in each channel.
xd_colour_count() { # xd_colour_count FILE "R G B" TOLERANCE
    local r g b
    read -r r g b <<<"$2"
    "$XD_CONVERT" "$1" -depth 8 txt:- | python3 -c '
import re, sys
r, g, b, tol = (int(v) for v in sys.argv[1:5])
n = 0
for line in sys.stdin:
    m = re.search(r"\((\d+),(\d+),(\d+)", line)
    if m and all(abs(int(c) - t) <= tol for c, t in zip(m.groups(), (r, g, b))):
        n += 1
print(n)' "$r" "$g" "$b" "$3"
}
