#!/usr/bin/env bash
# Runs a Windows test program under Wine inside a private network namespace of its own, with a
# Wine server of its own there: Wine's server holds the sockets of the programs it runs, so it has
# to live where the sockets belong. The program finds the namespace's name in RD_WINE_NETNS and
# makes the remote side of its tests itself (tests/support/net_namespace.h), joined to this one;
# RD_WINE_EMULATOR and RD_WINE_PREFIX let it start another Windows program beside it, in the same
# prefix (and so under the same server, in the same namespace).
#   wine_netns_run.sh EMULATOR PREFIX PROGRAM.exe [ARGS...]
# PREFIX is the Wine prefix kept for such tests; ctest runs one of them at a time (RESOURCE_LOCK
# wine_netns_prefix), and its server is ended with the test. Without root (or without `ip`) the
# program runs as ctest would run it, and its namespace tests skip with the reason.
set -euo pipefail
EMULATOR="$1" PREFIX="$2"
shift 2
WINE_DIR="${RD_WINE_DIR:-/usr/lib/wine}"

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null 2>&1; then
    exec "$EMULATOR" "$@"
fi

export WINEPREFIX="$PREFIX"
NS="rdw$$pc"
cleanup() {
    # This prefix's server and every Wine process of it, then whatever is left in the namespace
    # (only this test's processes can be there), and the remote namespaces the program made and
    # could not delete itself (named after this one: $NS<n>...), with what runs there.
    timeout 30 "$WINE_DIR/wineserver" -k >/dev/null 2>&1 || true
    timeout 30 "$WINE_DIR/wineserver" -w >/dev/null 2>&1 || true
    local left=()
    mapfile -t left < <(ip netns list 2>/dev/null | awk -v p="${NS}n" 'index($1, p) == 1 {print $1}')
    for ns in "${left[@]}" "$NS"; do
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
        ip netns del "$ns" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 143' TERM INT
# A server of this prefix left outside the namespace would hold the sockets there.
timeout 30 "$WINE_DIR/wineserver" -k >/dev/null 2>&1 || true
timeout 30 "$WINE_DIR/wineserver" -w >/dev/null 2>&1 || true
ip netns add "$NS"
ip -n "$NS" link set lo up
rc=0
RD_WINE_NETNS="$NS" RD_WINE_EMULATOR="$EMULATOR" RD_WINE_PREFIX="$PREFIX" ip netns exec "$NS" "$EMULATOR" "$@" || rc=$?
exit "$rc"
