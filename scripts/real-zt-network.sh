#!/usr/bin/env bash
# A private ZeroTier network of three real service nodes, off the Internet: a root that is also
# the network controller (R), this PC (PC) and the vehicle interface's side (VCI), each in a
# network namespace of its own, all three on a bridge that lives in a fourth namespace (hub).
# Nothing of the host's network or files changes; no namespace has a default route.
#
#   real-zt-network.sh hold RUN_DIR [options]   set everything up, print "ready NWID PC VCI", then
#                                               wait until a signal arrives, a node ends, the
#                                               --parent ends or (when it is a pipe) standard
#                                               input closes; clean up
#   real-zt-network.sh pc RUN_DIR CMD...        run CMD on the PC side (network + mount namespace,
#                                               PC's home at /var/lib/zerotier-one), in RUN_DIR/work
#   real-zt-network.sh vci RUN_DIR CMD...       run CMD in the VCI side's network namespace
#   real-zt-network.sh authorize RUN_DIR pc|vci true|false
#                                               the controller authorises (or de-authorises) a member
#   real-zt-network.sh api RUN_DIR r|pc|vci METHOD PATH [BODY]
#                                               one call of a node's local API; prints the body
#
# Options of hold:
#   --zerotier PATH   the service binary (default: $RD_ZEROTIER_ONE, else zerotier-one on PATH)
#   --parent PID      also end when process PID has ended (a test that started this script)
#   --x11-dir DIR     mount DIR as /tmp/.X11-unix on the PC side: the folder of the X server's
#                     socket of a caller that keeps its server's socket out of the shared folder
#
# RUN_DIR receives: network.env (names, PIDs, addresses; sourced by the other commands), r-home/,
# pc-home/ (seen as /var/lib/zerotier-one on the PC side), vci-home/, each node's log, work/.
#
# The network is <R's address>bc614e (number 12345678 on R's controller), 10.147.17.0/24; the PC
# is given 10.147.17.5, the VCI side 10.147.17.20. The VCI side has joined and is authorised when
# "ready" is printed; the PC has joined nothing (the tests do that).
set -euo pipefail

NETWORK_SUFFIX="bc614e"
PC_ZT_ADDR="10.147.17.5"
VCI_ZT_ADDR="10.147.17.20"
UNDERLAY_PREFIX="172.31.254"
LOCAL_CONF='{"settings":{"portMappingEnabled":false,"allowTcpFallbackRelay":false,"allowSecondaryPort":false}}'

SCRIPT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
NETNS_SCRIPT=real-zt-network
# shellcheck source=scripts/netns_common.sh
. "$SCRIPT_DIR/netns_common.sh"

# The service binary: --zerotier, then RD_ZEROTIER_ONE, then PATH. Prints the path or nothing.
find_zerotier() {
    local given="$1"
    if [ -n "$given" ]; then
        echo "$given"
    elif [ -n "${RD_ZEROTIER_ONE:-}" ]; then
        echo "$RD_ZEROTIER_ONE"
    else
        command -v zerotier-one 2>/dev/null || true
    fi
}

load_env() {
    [ -f "$RUN_DIR/network.env" ] || die "no network in $RUN_DIR"
    # shellcheck disable=SC1091
    . "$RUN_DIR/network.env"
}

# Runs CMD in the namespaces of node r, pc or vci.
in_node() {
    local node="$1"
    shift
    case "$node" in
        r) ip netns exec "$NS_R" "$@" ;;
        pc) nsenter -t "$HOLDER_PID" -m -n --wd="$RUN_DIR/work" -- "$@" ;;
        vci) ip netns exec "$NS_VCI" "$@" ;;
        *) die "no node named $node" ;;
    esac
}

home_of() {
    case "$1" in
        r) echo "$RUN_DIR/r-home" ;;
        pc) echo "$RUN_DIR/pc-home" ;;
        vci) echo "$RUN_DIR/vci-home" ;;
    esac
}

# One call of a node's local API (bounded to 10 s); prints the body, fails on a status >= 400.
# A node that has not written its token yet is a failure of this call, not the end of the script:
# wait_for calls it until the node is up.
api() { # api NODE METHOD PATH [BODY]
    local node="$1" method="$2" path="$3" body="${4:-}" token
    if ! token="$(cat "$(home_of "$node")/authtoken.secret" 2>/dev/null)"; then
        echo "$NETNS_SCRIPT: no token for $node yet" >&2
        return 1
    fi
    local args=(curl -sS --fail --max-time 10 -X "$method" -H "X-ZT1-Auth: $token")
    [ -n "$body" ] && args+=(-H "Content-Type: application/json" --data "$body")
    in_node "$node" "${args[@]}" "http://127.0.0.1:9993$path"
}

authorize() { # authorize pc|vci true|false
    local node="$1" state="$2" member ip
    case "$node" in
        pc) member="$PC_NODE" ip="$PC_ZT_ADDR" ;;
        vci) member="$VCI_NODE" ip="$VCI_ZT_ADDR" ;;
        *) die "authorize takes pc or vci" ;;
    esac
    [ "$state" = true ] || [ "$state" = false ] || die "authorize takes true or false"
    api r POST "/controller/network/$NWID/member/$member" \
        "{\"authorized\":$state,\"ipAssignments\":[\"$ip\"]}" >/dev/null
}

# Once, at the end (netns_clean_up_at_exit).
cleanup() {
    # Whatever callers started into our namespaces goes first, then the nodes, then the holder.
    stop_namespace_strangers "${R_PID:-}" "${PC_PID:-}" "${VCI_PID:-}" "${HOLDER_PID:-}"
    stop_pids "${R_PID:-}" "${PC_PID:-}" "${VCI_PID:-}"
    stop_pids "${HOLDER_PID:-}"
    delete_namespaces_made
    [ -n "${RUN_DIR:-}" ] && rm -f "$RUN_DIR/network.env" "$RUN_DIR/mounts.ready"
    return 0
}

# Writes a planet whose only root is R (its identity.public, reached at ENDPOINT:9993): the
# service's planet layout, with a world ID of its own and no signature, which a node takes as written.
write_planet() { # write_planet IDENTITY_PUBLIC ENDPOINT OUT
    python3 - "$1" "$2" "$3" <<'EOF'
import struct, sys
identity, endpoint, out = sys.argv[1:4]
address, kind, public = open(identity).read().strip().split(":")[:3]
assert kind == "0" and len(address) == 10 and len(public) == 128, "unexpected identity " + identity
world = bytearray([1])                          # type: planet
world += struct.pack(">Q", 0x52D1A9E0000001)    # world ID of our own
world += struct.pack(">Q", 1700000000000)       # timestamp (ms)
world += bytes(64)                              # update key: none
world += bytes(96)                              # signature: none
world += bytes([1])                             # one root
world += bytes.fromhex(address) + bytes([0]) + bytes.fromhex(public) + bytes([0])
world += bytes([1, 4]) + bytes(int(x) for x in endpoint.split(".")) + struct.pack(">H", 9993)
assert world[178:183] == bytes.fromhex(address)
open(out, "wb").write(world)
EOF
}

node_online() { # node_online NODE
    api "$1" GET /status | grep -q '"online": *true'
}

network_ok() { # network_ok NODE
    api "$1" GET "/network/$NWID" | grep -q '"status": *"OK"'
}

hold() {
    local zerotier="" parent="" x11_dir=""
    while [ $# -gt 0 ]; do
        case "$1" in
            --zerotier) zerotier="$2"; shift 2 ;;
            --parent) parent="$2"; shift 2 ;;
            --x11-dir) x11_dir="$2"; shift 2 ;;
            *) die "unknown option $1" ;;
        esac
    done
    [ "$(id -u)" -eq 0 ] || die "needs root: it creates network and mount namespaces"
    zerotier="$(find_zerotier "$zerotier")"
    [ -n "$zerotier" ] || die "no ZeroTier One service: set RD_ZEROTIER_ONE or put zerotier-one on PATH"
    [ -x "$zerotier" ] || die "$zerotier is not an executable"
    zerotier="$(cd "$(dirname "$zerotier")" && pwd)/$(basename "$zerotier")"
    [ -c /dev/net/tun ] || die "no /dev/net/tun"
    if [ -n "$x11_dir" ]; then
        [ -d "$x11_dir" ] || die "no X socket folder $x11_dir"
        x11_dir="$(cd "$x11_dir" && pwd)"
    fi
    command -v curl >/dev/null || die "needs curl"

    netns_clean_up_at_exit cleanup

    local node
    for node in r pc vci; do
        rm -rf "$RUN_DIR/$node-home"
        mkdir -p "$RUN_DIR/$node-home"
        chmod 0700 "$RUN_DIR/$node-home"
        printf '%s\n' "$LOCAL_CONF" >"$RUN_DIR/$node-home/local.conf"
    done
    mkdir -p "$RUN_DIR/work" "$RUN_DIR/ovl"

    local unique
    unique="$(unique_suffix)"
    NS_HUB="rzhub$unique" NS_R="rzr$unique" NS_PC="rzpc$unique" NS_VCI="rzvci$unique"
    add_namespace "$NS_HUB"
    ip -n "$NS_HUB" link set lo up
    ip -n "$NS_HUB" link add br0 type bridge
    ip -n "$NS_HUB" link set br0 up
    local ns host=1
    for node in r pc vci; do
        ns="rz$node$unique"
        add_namespace "$ns"
        add_veth_pair "$RUN_DIR/veth.err" -n "$NS_HUB" link add "$node-port" type veth peer name eth0 netns "$ns"
        ip -n "$NS_HUB" link set "$node-port" master br0 up
        ip -n "$ns" link set lo up
        ip -n "$ns" addr add "$UNDERLAY_PREFIX.$host/24" dev eth0
        ip -n "$ns" link set eth0 up
        host=$((host + 1))
    done

    # R's identity first: the planet names it as the only root.
    "$zerotier" -i generate "$RUN_DIR/r-home/identity.secret" "$RUN_DIR/r-home/identity.public" >/dev/null \
        || die "cannot generate R's identity"
    for node in r pc vci; do
        write_planet "$RUN_DIR/r-home/identity.public" "$UNDERLAY_PREFIX.1" "$RUN_DIR/$node-home/planet"
    done

    # The PC side's mount namespace, held by a sleeping process: the service's home at /var/lib/zerotier-one.
    start_pc_holder "$NS_PC" "$RUN_DIR/pc-home" "$x11_dir"

    R_PID="" PC_PID="" VCI_PID=""
    ip netns exec "$NS_R" "$zerotier" -U "$RUN_DIR/r-home" >"$RUN_DIR/r.log" 2>&1 &
    R_PID=$!
    nsenter -t "$HOLDER_PID" -m -n --wd="$RUN_DIR/work" -- "$zerotier" -U /var/lib/zerotier-one \
        >"$RUN_DIR/pc.log" 2>&1 &
    PC_PID=$!
    ip netns exec "$NS_VCI" "$zerotier" -U "$RUN_DIR/vci-home" >"$RUN_DIR/vci.log" 2>&1 &
    VCI_PID=$!

    local r_node
    r_node="$(cut -d: -f1 "$RUN_DIR/r-home/identity.public")"
    NWID="$r_node$NETWORK_SUFFIX"
    for node in r pc vci; do
        wait_for 20 "the $node node's token" test -s "$RUN_DIR/$node-home/identity.public"
        wait_for 20 "the $node node's local API" api "$node" GET /status
    done
    PC_NODE="$(cut -d: -f1 "$RUN_DIR/pc-home/identity.public")"
    VCI_NODE="$(cut -d: -f1 "$RUN_DIR/vci-home/identity.public")"

    api r POST "/controller/network/$NWID" '{"name":"vehicle-diagnosis","private":true,"v4AssignMode":{"zt":true},
        "ipAssignmentPools":[{"ipRangeStart":"10.147.17.1","ipRangeEnd":"10.147.17.254"}],
        "routes":[{"target":"10.147.17.0/24","via":null}],"multicastLimit":64,"enableBroadcast":true,
        "mtu":2800}' >/dev/null || die "R's controller did not create $NWID"

    # The VCI side joins, authorised beforehand, and waits until its device has its address.
    authorize vci true
    for node in pc vci; do
        wait_for 40 "the $node node online" node_online "$node"
    done
    api vci POST "/network/$NWID" '{}' >/dev/null
    wait_for 30 "the VCI side's network" network_ok vci
    wait_for 20 "the VCI side's address" in_node vci sh -c "ip -4 addr show | grep -q 'inet $VCI_ZT_ADDR/'"
    local vci_device
    vci_device="$(in_node vci ip -o -4 addr show | awk -v a="$VCI_ZT_ADDR/" 'index($4, a) == 1 { print $2 }')"

    cat >"$RUN_DIR/network.env" <<EOF
NS_HUB=$NS_HUB
NS_R=$NS_R
NS_PC=$NS_PC
NS_VCI=$NS_VCI
HOLDER_PID=$HOLDER_PID
R_PID=$R_PID
PC_PID=$PC_PID
VCI_PID=$VCI_PID
NWID=$NWID
R_NODE=$r_node
PC_NODE=$PC_NODE
VCI_NODE=$VCI_NODE
VCI_DEVICE=$vci_device
SUPERVISOR_PID=$$
EOF
    echo "ready $NWID $PC_NODE $VCI_NODE $vci_device"

    hold_while_running "$parent" "$R_PID" "$PC_PID" "$VCI_PID"
    exit 0
}

netns_command_line "$@"
shift 2
case "$NETNS_COMMAND" in
    hold) hold "$@" ;;
    pc) load_env; netns_enter_pc "$@" ;;
    vci) load_env; exec ip netns exec "$NS_VCI" "$@" ;;
    authorize) load_env; [ $# -eq 2 ] || die "authorize takes pc|vci true|false"; authorize "$@" ;;
    api) load_env; [ $# -ge 3 ] || die "api takes NODE METHOD PATH [BODY]"; api "$@" ;;
    *) die "unknown command $NETNS_COMMAND" ;;
esac
