# Shared by the scripts that build private networks out of network namespaces (netns-session.sh,
# real-zt-network.sh); sourced, not run. The caller sets NETNS_SCRIPT (its name, for messages).
# Every wait is bounded; what is ended or deleted is only what this run started or made.

die() {
    echo "$NETNS_SCRIPT: $*" >&2
    exit 1
}

# Ends processes this script started: TERM to all, a bounded wait (5 s), then KILL to what is left.
stop_pids() {
    local pid alive
    # "|| true": a process that has ended already must not end the clean-up (set -e).
    for pid in "$@"; do
        [ -z "$pid" ] || kill -TERM "$pid" 2>/dev/null || true
    done
    for _ in $(seq 1 100); do
        alive=0
        for pid in "$@"; do
            [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && alive=1
        done
        [ "$alive" -eq 0 ] && return 0
        sleep 0.05
    done
    for pid in "$@"; do
        [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
    done
    return 0
}

# A part of namespace names that no other run has: this script's PID and a random number (a run
# in another PID namespace can have the same PID).
unique_suffix() {
    echo "$$x$(od -An -N4 -tx4 /dev/urandom | tr -d ' \n')"
}

# Makes network namespace NAME and records it for delete_namespaces_made. A name that another run
# holds already is never recorded, so never deleted here.
NAMESPACES_MADE=()
add_namespace() { # add_namespace NAME
    ip netns add "$1" || die "cannot create the namespace $1"
    NAMESPACES_MADE+=("$1")
}

delete_namespaces_made() {
    local ns
    for ns in "${NAMESPACES_MADE[@]}"; do
        ip netns del "$ns" 2>/dev/null || true
    done
    NAMESPACES_MADE=()
}

# Ends whatever runs in this run's namespaces but the given PIDs: what callers started into them.
stop_namespace_strangers() { # stop_namespace_strangers KEEP_PID...
    local ns pid others=()
    for ns in "${NAMESPACES_MADE[@]}"; do
        for pid in $(ip netns pids "$ns" 2>/dev/null); do
            case " $* " in
                *" $pid "*) ;;
                *) others+=("$pid") ;;
            esac
        done
    done
    [ ${#others[@]} -eq 0 ] || stop_pids "${others[@]}"
}

# Runs an `ip link add ... type veth peer ... netns NS` command, retried for up to 5 s: while other
# runs add or delete namespaces, the peer's namespace can fail to resolve for a moment ("Peer netns
# reference is invalid"), seen to last longer than 1 s while several suites set up at once. ip
# prints the kernel's reason on standard output, so both outputs go to ERRFILE: a retried failure
# must not reach the caller's output, where the first line is read as the verdict.
add_veth_pair() { # add_veth_pair ERRFILE IP-ARGS...
    local err="$1" try
    shift
    for try in $(seq 1 20); do
        ip "$@" >"$err" 2>&1 && return 0
        [ "$try" -eq 20 ] && die "cannot create the veth pair: $(cat "$err")"
        sleep 0.25
    done
}

wait_for() { # wait_for SECONDS DESCRIPTION CMD...
    local seconds="$1" what="$2"
    shift 2
    for _ in $(seq 1 $((seconds * 10))); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    die "timed out after ${seconds}s waiting for $what"
}

# Holds until the caller closes our standard input (when it is a pipe), the process PARENT (if
# given) ends, or one of the given PIDs ends; signals are handled at once.
hold_while_running() { # hold_while_running PARENT PID...
    local parent="$1" pid status watch_input=0
    shift
    [ -p /dev/stdin ] && watch_input=1
    while :; do
        for pid in "$@"; do
            kill -0 "$pid" 2>/dev/null || return 0
        done
        if [ -n "$parent" ] && ! kill -0 "$parent" 2>/dev/null; then return 0; fi
        if [ "$watch_input" -eq 0 ]; then
            # In the background, so that a signal is handled at once rather than after the sleep.
            sleep 1 &
            wait $! || true
            continue
        fi
        read -r -t 1 _line && continue
        # read returns more than 128 on a time-out, 1 at the end of input.
        status=$?
        [ "$status" -gt 128 ] || return 0
    done
}

# Starts the PC side's holder: a sleeping process in network namespace NS and in a mount namespace
# of its own where /var/lib is an overlay (in RUN_DIR/ovl) and HOME is bound at
# /var/lib/zerotier-one, with the namespace's own /sys; X11_DIR (if given) is bound at
# /tmp/.X11-unix. The mount namespace lives as long as the holder (HOLDER_PID).
start_pc_holder() { # start_pc_holder NS HOME [X11_DIR]
    local ns="$1" home="$2" x11_dir="${3:-}" setup
    mkdir -p "$RUN_DIR/ovl"
    setup="set -e
        mount --make-rprivate /
        mount -t tmpfs -o mode=0755 rd-overlay '$RUN_DIR/ovl'
        mkdir '$RUN_DIR/ovl/upper' '$RUN_DIR/ovl/work'
        mount -t overlay overlay -o 'lowerdir=/var/lib,upperdir=$RUN_DIR/ovl/upper,workdir=$RUN_DIR/ovl/work' /var/lib
        mkdir -p /var/lib/zerotier-one
        mount --bind '$home' /var/lib/zerotier-one
        mount -t sysfs sysfs /sys
        if [ -n '$x11_dir' ]; then mount --bind '$x11_dir' /tmp/.X11-unix; fi
        touch '$RUN_DIR/mounts.ready'
        exec sleep infinity"
    rm -f "$RUN_DIR/mounts.ready"
    nsenter --net="/run/netns/$ns" unshare --mount --propagation private -- bash -c "$setup" \
        >"$RUN_DIR/holder.log" 2>&1 &
    HOLDER_PID=$!
    wait_for 10 "the PC side's mount namespace" test -f "$RUN_DIR/mounts.ready"
}

# The usage is the comment at the top of the calling script.
usage() { awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "$0"; }

# Runs FUNCTION (the script's clean-up) once when the script ends: at its exit, or at INT, TERM
# or HUP with that signal's exit status. A further signal cannot cut the clean-up short.
netns_clean_up_at_exit() { # netns_clean_up_at_exit FUNCTION
    NETNS_CLEAN_UP="$1"
    trap netns_clean_up_once EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
}
NETNS_CLEANED=0
netns_clean_up_once() {
    [ "$NETNS_CLEANED" -eq 1 ] && return 0
    NETNS_CLEANED=1
    trap '' INT TERM HUP
    "$NETNS_CLEAN_UP"
}

# The script's command line "COMMAND RUN_DIR ...": sets NETNS_COMMAND and RUN_DIR (made when it
# is missing, as an absolute path); the caller then shifts the two. Without both, the usage.
netns_command_line() {
    [ $# -ge 2 ] || { usage >&2; exit 2; }
    NETNS_COMMAND="$1"
    RUN_DIR="$(mkdir -p "$2" && cd "$2" && pwd)"
}

# Runs a command on the PC side: in the holder's network and mount namespaces, in RUN_DIR/work.
# exec: the command keeps the script's PID, so a caller can signal it directly.
netns_enter_pc() {
    exec nsenter -t "$HOLDER_PID" -m -n --wd="$RUN_DIR/work" -- "$@"
}
