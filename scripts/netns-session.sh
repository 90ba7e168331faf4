#!/usr/bin/env bash
# A private network for one remote session: two network namespaces joined by a veth pair, a
# private mount namespace on the PC side that holds the service stand-in's home at
# /var/lib/zerotier-one, and both stand-ins running. Nothing of the host's network or files changes.
#
#   netns-session.sh hold RUN_DIR [options]   set everything up, print "ready", then wait until
#                                            a signal arrives, a stand-in ends, the --parent ends
#                                            or (when it is a pipe) standard input closes; clean up
#   netns-session.sh pc RUN_DIR CMD...        run CMD on the PC side (network + mount namespace),
#                                            in RUN_DIR/work, with this script's PID
#   netns-session.sh remote RUN_DIR CMD...    run CMD on the remote side, with this script's PID
#   netns-session.sh zt-kill RUN_DIR          kill the service stand-in (SIGKILL, as a crash or an
#                                            administrator ends the service) and wait until it is gone
#   netns-session.sh zt-start RUN_DIR         start the service stand-in again in the same home, with
#                                            the same scenario and arguments; its record goes on in
#                                            zt-standin.log; prints "started PID" once it listens
#
# Options of hold:
#   --bin DIR           where zt-standin and vci-standin are (default: build/bin)
#   --scenario FILE     scenario of the service stand-in (default: scripts/demo-scenario.json)
#   --vci-arg ARG       one more argument for vci-standin (repeatable)
#   --second-vci-arg ARG  a second vehicle interface on the remote side, at 10.147.17.21/24 on
#                       vci0, with this argument (repeatable); its record is vci2-standin.log,
#                       what it says comes from the FIFO vci2.in
#   --zt-arg ARG        one more argument for zt-standin (repeatable)
#   --parent PID        also end when process PID has ended (a test that started this script)
#   --x11-dir DIR       mount DIR as /tmp/.X11-unix on the PC side: the folder of the X server's
#                       socket when that server keeps it out of the shared /tmp/.X11-unix (a
#                       server in another network namespace can take over a socket there)
#
# RUN_DIR receives: session.env (names and PIDs, sourced by the other commands), zt-home/ (the
# service stand-in's home, seen as /var/lib/zerotier-one on the PC side), zt-standin.log and
# vci-standin.log (the stand-ins' records), vci.in (a FIFO: each line written to it is said by the
# chat peer), work/ (the PC side's working directory).
#
# Addresses: PC side 10.147.17.5/24 on zt0, remote side 10.147.17.20/24 on vci0; multicast on,
# route 224.0.0.0/4 on both; lo up on both. The X server's filesystem socket under /tmp/.X11-unix
# stays reachable, because the mount namespace shares /tmp with the host (or see --x11-dir).
#
# The session lasts while vci-standin runs; the service stand-in may be killed and started again
# meanwhile (zt-kill, zt-start), and the clean-up stops the one that runs then (session.env).
#
# The namespaces' names are unique to this run (PID and a random part), so that runs at the same
# time never share one; the clean-up deletes only namespaces this run created.
set -euo pipefail

SCRIPT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$SCRIPT_DIR/.." && pwd)"

PC_ADDR="10.147.17.5/24"
REMOTE_ADDR="10.147.17.20/24"
SECOND_REMOTE_ADDR="10.147.17.21/24"

NETNS_SCRIPT=netns-session
# shellcheck source=scripts/netns_common.sh
. "$SCRIPT_DIR/netns_common.sh"

require_root() {
    if [ "$(id -u)" -ne 0 ]; then
        die "needs root: it creates network and mount namespaces (run it with sudo)"
    fi
}

# Runs CMD inside the PC side's network and mount namespaces, in RUN_DIR/work.
in_pc() {
    nsenter -t "$HOLDER_PID" -m -n --wd="$RUN_DIR/work" -- "$@"
}

in_remote() {
    ip netns exec "$NS_REMOTE" "$@"
}

load_env() {
    [ -f "$RUN_DIR/session.env" ] || die "no session in $RUN_DIR"
    # shellcheck disable=SC1091
    . "$RUN_DIR/session.env"
}

# Once, at the end (netns_clean_up_at_exit).
cleanup() {
    # The service stand-in may have been started again since (zt-start): the one running now.
    if [ -f "${RUN_DIR:-}/session.env" ]; then
        ZT_PID="$(sed -n 's/^ZT_PID=//p' "$RUN_DIR/session.env" | tail -n 1)"
    fi
    stop_pids "${VCI2_PID:-}" "${VCI_PID:-}" "${ZT_PID:-}"
    # Whatever else still runs in our own namespaces was started into them by our callers.
    stop_namespace_strangers "${HOLDER_PID:-}"
    stop_pids "${HOLDER_PID:-}"
    exec 3>&- 4>&- 2>/dev/null || true
    delete_namespaces_made
    [ -n "${RUN_DIR:-}" ] && rm -f "$RUN_DIR/session.env" "$RUN_DIR/vci.in" "$RUN_DIR/vci2.in" "$RUN_DIR/mounts.ready"
    return 0
}

# Waits until process PID has written a line containing TEXT (fixed string) to LOG, at most
# SECONDS; a process that ends first ends the wait at once, with its error output.
wait_for_line() { # wait_for_line SECONDS PID LOG TEXT ERRFILE
    local seconds="$1" pid="$2" log="$3" text="$4" err="$5"
    local tries=$((seconds * 20))
    for _ in $(seq 1 "$tries"); do
        grep -qF -- "$text" "$log" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || die "$(basename "$log" .log) ended at start: $(cat "$err" 2>/dev/null)"
        sleep 0.05
    done
    die "timed out after ${seconds}s waiting for \"$text\" from $(basename "$log" .log)"
}

hold() {
    local bin="$ROOT/build/bin" scenario="$SCRIPT_DIR/demo-scenario.json"
    local vci_args=() vci2_args=() zt_args=() parent="" x11_dir=""
    while [ $# -gt 0 ]; do
        case "$1" in
            --x11-dir) x11_dir="$2"; shift 2 ;;
            --bin) bin="$2"; shift 2 ;;
            --scenario) scenario="$2"; shift 2 ;;
            --vci-arg) vci_args+=("$2"); shift 2 ;;
            --second-vci-arg) vci2_args+=("$2"); shift 2 ;;
            --zt-arg) zt_args+=("$2"); shift 2 ;;
            --parent) parent="$2"; shift 2 ;;
            *) die "unknown option $1" ;;
        esac
    done
    require_root
    [ -x "$bin/zt-standin" ] || die "no $bin/zt-standin (build first: ./run build)"
    [ -x "$bin/vci-standin" ] || die "no $bin/vci-standin (build first: ./run build)"
    [ -f "$scenario" ] || die "no scenario file $scenario"
    bin="$(cd "$bin" && pwd)"
    scenario="$(cd "$(dirname "$scenario")" && pwd)/$(basename "$scenario")"

    netns_clean_up_at_exit cleanup

    mkdir -p "$RUN_DIR/zt-home" "$RUN_DIR/work" "$RUN_DIR/ovl"
    chmod 0700 "$RUN_DIR/zt-home"
    if [ -n "$x11_dir" ]; then
        [ -d "$x11_dir" ] || die "no X socket folder $x11_dir"
        x11_dir="$(cd "$x11_dir" && pwd)"
    fi
    local unique
    unique="$(unique_suffix)"
    NS_PC="rdpc$unique" NS_REMOTE="rdvci$unique"
    add_namespace "$NS_PC"
    add_namespace "$NS_REMOTE"
    add_veth_pair "$RUN_DIR/veth.err" -n "$NS_PC" link add zt0 type veth peer name vci0 netns "$NS_REMOTE"
    local ns dev addr
    for ns in "$NS_PC" "$NS_REMOTE"; do
        if [ "$ns" = "$NS_PC" ]; then dev=zt0 addr="$PC_ADDR"; else dev=vci0 addr="$REMOTE_ADDR"; fi
        ip -n "$ns" link set lo up
        ip -n "$ns" addr add "$addr" dev "$dev"
        ip -n "$ns" link set "$dev" multicast on up
        ip -n "$ns" route add 224.0.0.0/4 dev "$dev"
    done

    # The PC side's mount namespace, held by a sleeping process: the service's home at /var/lib/zerotier-one.
    start_pc_holder "$NS_PC" "$RUN_DIR/zt-home" "$x11_dir"

    # Through the PC side's own /sys, not `ip link show`: that names a veth peer's namespace by
    # looking at every entry of /run/netns, and says "Peer netns reference is invalid" on standard
    # error for any stale entry another run left there (callers read our first line as "ready").
    in_pc test -d /sys/class/net/zt0 || die "the PC side does not see zt0"

    ZT_PID=""
    # Started directly (not through a shell function), so that $! is the stand-in itself.
    nsenter -t "$HOLDER_PID" -m -n --wd="$RUN_DIR/work" -- "$bin/zt-standin" --home /var/lib/zerotier-one \
        --scenario "$scenario" "${zt_args[@]}" >"$RUN_DIR/zt-standin.log" 2>"$RUN_DIR/zt-standin.err" &
    ZT_PID=$!
    # It prints its ready line once its token is written and its port is bound.
    wait_for_line 10 "$ZT_PID" "$RUN_DIR/zt-standin.log" "zt-standin listening on 127.0.0.1:" "$RUN_DIR/zt-standin.err"

    # The chat peer reads the lines it says from a FIFO that this script keeps open, so it never
    # sees the end of its input while the session lasts.
    rm -f "$RUN_DIR/vci.in"
    mkfifo "$RUN_DIR/vci.in"
    exec 3<>"$RUN_DIR/vci.in"
    VCI_PID=""
    ip netns exec "$NS_REMOTE" "$bin/vci-standin" --addr "$REMOTE_ADDR" "${vci_args[@]}" <&3 \
        >"$RUN_DIR/vci-standin.log" 2>"$RUN_DIR/vci-standin.err" &
    VCI_PID=$!
    # One ready line for each of its two parts: the discovery responder and the chat peer.
    wait_for_line 10 "$VCI_PID" "$RUN_DIR/vci-standin.log" "listening on 239.255.1.1:6154" "$RUN_DIR/vci-standin.err"
    wait_for_line 10 "$VCI_PID" "$RUN_DIR/vci-standin.log" "chat listening on " "$RUN_DIR/vci-standin.err"

    VCI2_PID=""
    if [ ${#vci2_args[@]} -gt 0 ]; then
        ip -n "$NS_REMOTE" addr add "$SECOND_REMOTE_ADDR" dev vci0
        rm -f "$RUN_DIR/vci2.in"
        mkfifo "$RUN_DIR/vci2.in"
        exec 4<>"$RUN_DIR/vci2.in"
        ip netns exec "$NS_REMOTE" "$bin/vci-standin" --addr "$SECOND_REMOTE_ADDR" "${vci2_args[@]}" <&4 \
            >"$RUN_DIR/vci2-standin.log" 2>"$RUN_DIR/vci2-standin.err" &
        VCI2_PID=$!
        wait_for_line 10 "$VCI2_PID" "$RUN_DIR/vci2-standin.log" "listening on 239.255.1.1:6154" "$RUN_DIR/vci2-standin.err"
        wait_for_line 10 "$VCI2_PID" "$RUN_DIR/vci2-standin.log" "chat listening on " "$RUN_DIR/vci2-standin.err"
    fi

    cat >"$RUN_DIR/session.env" <<EOF
NS_PC=$NS_PC
NS_REMOTE=$NS_REMOTE
HOLDER_PID=$HOLDER_PID
VCI_PID=$VCI_PID
VCI2_PID=$VCI2_PID
SUPERVISOR_PID=$$
ZT_BIN=$(printf '%q' "$bin/zt-standin")
ZT_SCENARIO=$(printf '%q' "$scenario")
ZT_ARGS=(${zt_args[*]+$(printf '%q ' "${zt_args[@]}")})
ZT_PID=$ZT_PID
EOF
    echo "ready $NS_PC $NS_REMOTE"

    # Held until the caller closes our standard input (or dies) or signals us; the vehicle
    # interfaces' stand-ins ending on its own ends the session too (the service's may be restarted).
    hold_while_running "$parent" "$VCI_PID" ${VCI2_PID:+"$VCI2_PID"}
    exit 0
}

# The session's service stand-in is killed: nothing listens on its port until zt_start.
zt_kill() {
    [ -n "${ZT_PID:-}" ] || die "no service stand-in runs in this session"
    kill -KILL "$ZT_PID" 2>/dev/null || true
    for _ in $(seq 1 100); do
        kill -0 "$ZT_PID" 2>/dev/null || break
        sleep 0.05
    done
    sed -i 's/^ZT_PID=.*/ZT_PID=/' "$RUN_DIR/session.env"
}

# Starts the service stand-in again, as hold did; waits (at most 10 s) for its new ready line.
zt_start() {
    local before pid
    [ -z "${ZT_PID:-}" ] || die "the service stand-in still runs ($ZT_PID)"
    before="$(grep -cF "zt-standin listening on 127.0.0.1:" "$RUN_DIR/zt-standin.log" || true)"
    nsenter -t "$HOLDER_PID" -m -n --wd="$RUN_DIR/work" -- "$ZT_BIN" --home /var/lib/zerotier-one \
        --scenario "$ZT_SCENARIO" "${ZT_ARGS[@]}" >>"$RUN_DIR/zt-standin.log" 2>>"$RUN_DIR/zt-standin.err" &
    pid=$!
    sed -i "s/^ZT_PID=.*/ZT_PID=$pid/" "$RUN_DIR/session.env"
    for _ in $(seq 1 200); do
        if [ "$(grep -cF "zt-standin listening on 127.0.0.1:" "$RUN_DIR/zt-standin.log" || true)" -gt "$before" ]; then
            echo "started $pid"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || die "zt-standin ended at start: $(tail -n 3 "$RUN_DIR/zt-standin.err")"
        sleep 0.05
    done
    die "timed out after 10s waiting for the service stand-in to listen again"
}

netns_command_line "$@"
shift 2
case "$NETNS_COMMAND" in
    hold) hold "$@" ;;
    pc) load_env; netns_enter_pc "$@" ;;
    remote) load_env; exec ip netns exec "$NS_REMOTE" "$@" ;;
    zt-kill) load_env; zt_kill ;;
    zt-start) load_env; zt_start ;;
    *) die "unknown command $NETNS_COMMAND" ;;
esac
