#!/usr/bin/env bash
# scripts/real-zt-network.sh: a node that starts slowly (its token written seconds after it was
# started, as under load) is waited for; the network still comes up, and nothing is left after it.
# Needs root, /dev/net/tun and the service (RD_ZEROTIER_ONE, relative to the repository, or
# zerotier-one on PATH); skips without them (ctest: exit code 77).
#   real_zt_network_test.sh SOURCE_DIR
set -uo pipefail
SOURCE="$1"
zerotier="${RD_ZEROTIER_ONE:-$(command -v zerotier-one || true)}"
[ -n "$zerotier" ] && [ "${zerotier#/}" = "$zerotier" ] && zerotier="$SOURCE/$zerotier"
if [ "$(id -u)" -ne 0 ]; then echo "skipped: needs root for network namespaces"; exit 77; fi
if [ ! -c /dev/net/tun ]; then echo "skipped: no /dev/net/tun"; exit 77; fi
if [ -z "$zerotier" ] || [ ! -x "$zerotier" ]; then
    echo "skipped: no ZeroTier One service (set RD_ZEROTIER_ONE or put zerotier-one on PATH)"
    exit 77
fi
WORK="$(mktemp -d)"
HOLD_PID=""
cleanup() {
    [ -z "$HOLD_PID" ] || kill -TERM "$HOLD_PID" 2>/dev/null
    [ -z "$HOLD_PID" ] || wait "$HOLD_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# The service, started 3 s late (not when it only makes an identity): its token comes late too.
cat >"$WORK/slow-zerotier" <<SLOW
#!/bin/bash
[ "\${1:-}" = -i ] || sleep 3
exec "$zerotier" "\$@"
SLOW
chmod +x "$WORK/slow-zerotier"

mkfifo "$WORK/stdin"
bash "$SOURCE/scripts/real-zt-network.sh" hold "$WORK/run" --zerotier "$WORK/slow-zerotier" \
    <"$WORK/stdin" >"$WORK/out" 2>&1 &
HOLD_PID=$!
exec 7>"$WORK/stdin"
for _ in $(seq 1 1500); do
    grep -q '^ready ' "$WORK/out" && break
    kill -0 "$HOLD_PID" 2>/dev/null || break
    sleep 0.1
done
failures=0
if ! grep -q '^ready ' "$WORK/out"; then
    echo "FAIL: no ready line from a network whose nodes start slowly: $(cat "$WORK/out")"
    failures=1
fi
# Closing our end of its input ends it; then nothing of it may be left.
exec 7>&-
for _ in $(seq 1 600); do
    kill -0 "$HOLD_PID" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$HOLD_PID" 2>/dev/null; then
    echo "FAIL: the network script did not end within 60 s of its input closing"
    failures=1
fi
wait "$HOLD_PID" 2>/dev/null
if ip netns list | grep -qE "^rz(hub|r|pc|vci)${HOLD_PID}x"; then
    echo "FAIL: namespaces of the network are left behind"
    failures=1
fi
HOLD_PID=""
[ "$failures" -eq 0 ] || exit 1
echo "real-zt-network: a slowly starting network came up and was cleaned up"
