#!/usr/bin/env bash
# scripts/netns-session.sh: "ready" only once both stand-ins have said they listen, and nothing
# before it (neither a retried veth pair nor a stale /run/netns entry); a stand-in that ends at
# start ends the session with its own error, and every namespace and process is gone afterwards.
# Needs root (namespaces); skips without it (ctest: exit code 77).
#   netns_session_test.sh SOURCE_DIR BIN_DIR
set -uo pipefail
SOURCE="$1"
BIN="$2"
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: needs root for network namespaces"
    exit 77
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs hold in the background with its standard input on a FIFO that we keep open; prints the PID.
start_hold() { # start_hold RUN_DIR OUT_FILE ARGS...
    local run="$1" out="$2"
    shift 2
    rm -f "$WORK/stdin.$$"
    mkfifo "$WORK/stdin.$$"
    bash "$SOURCE/scripts/netns-session.sh" hold "$run" --bin "$BIN" "$@" <"$WORK/stdin.$$" >"$out" 2>&1 &
    HOLD_PID=$!
    exec 7>"$WORK/stdin.$$"
}

# Waits (bounded) for process PID to end; kills it when it does not. Sets HOLD_STATUS.
end_hold() { # end_hold PID SECONDS
    local pid="$1" seconds="$2"
    exec 7>&-
    for _ in $(seq 1 $((seconds * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "hold (PID $pid) did not end within ${seconds}s"
        kill -TERM "$pid" 2>/dev/null
    fi
    wait "$pid"
    HOLD_STATUS=$?
}

# The namespaces are named rdpc<PID>x<random> and rdvci<PID>x<random>.
no_namespaces_of() { # no_namespaces_of PID
    ! ip netns list | grep -qE "^rd(pc|vci)$1x"
}

# 1. A whole session: ready after both stand-ins' ready lines; clean end when the input closes.
start_hold "$WORK/run1" "$WORK/out1"
for _ in $(seq 1 200); do
    grep -q '^ready ' "$WORK/out1" && break
    kill -0 "$HOLD_PID" 2>/dev/null || break
    sleep 0.1
done
if grep -q '^ready ' "$WORK/out1"; then
    grep -qF "zt-standin listening on 127.0.0.1:" "$WORK/run1/zt-standin.log" || fail "ready before zt-standin listened"
    grep -qF "listening on 239.255.1.1:6154" "$WORK/run1/vci-standin.log" || fail "ready before discovery listened"
    grep -qF "chat listening on " "$WORK/run1/vci-standin.log" || fail "ready before the chat peer listened"
else
    fail "no ready line: $(cat "$WORK/out1")"
fi
pid1=$HOLD_PID
end_hold "$pid1" 20
[ "$HOLD_STATUS" -eq 0 ] || fail "a whole session ended with $HOLD_STATUS: $(cat "$WORK/out1")"
no_namespaces_of "$pid1" || fail "the namespaces of a whole session are left behind"

# 2. A stand-in that cannot start: its own error, exit 1, nothing left behind.
start_hold "$WORK/run2" "$WORK/out2" --vci-arg --no-such-option
pid2=$HOLD_PID
end_hold "$pid2" 20
[ "$HOLD_STATUS" -eq 1 ] || fail "a stand-in that cannot start: exit $HOLD_STATUS, want 1"
grep -qF "vci-standin ended at start" "$WORK/out2" || fail "no reason given: $(cat "$WORK/out2")"
grep -q '^ready ' "$WORK/out2" && fail "ready although vci-standin never listened"
no_namespaces_of "$pid2" || fail "the namespaces of a session that failed at start are left behind"

# 3. The veth pair fails once as it does while other runs change their namespaces; ip prints the
# kernel's reason on standard output. Callers read the first line of hold's output as its verdict:
# it must be "ready", with nothing of the retried failure before it.
real_ip="$(command -v ip)"
mkdir -p "$WORK/fake-bin"
cat >"$WORK/fake-bin/ip" <<EOF
#!/bin/bash
if [[ " \$* " == *" type veth "* ]] && [ ! -e "$WORK/veth-failed" ]; then
    touch "$WORK/veth-failed"
    echo "Error: Peer netns reference is invalid."
    exit 2
fi
exec "$real_ip" "\$@"
EOF
chmod +x "$WORK/fake-bin/ip"
PATH="$WORK/fake-bin:$PATH" start_hold "$WORK/run3" "$WORK/out3"
for _ in $(seq 1 200); do
    grep -q '^ready ' "$WORK/out3" && break
    kill -0 "$HOLD_PID" 2>/dev/null || break
    sleep 0.1
done
[ -e "$WORK/veth-failed" ] || fail "the fake ip never failed the veth pair (the case shows nothing)"
first="$(head -n 1 "$WORK/out3")"
case "$first" in
    "ready "*) ;;
    *) fail "after a retried veth pair the first line is not ready: $(cat "$WORK/out3")" ;;
esac
pid3=$HOLD_PID
end_hold "$pid3" 20
no_namespaces_of "$pid3" || fail "the namespaces of a retried session are left behind"

# 4. An entry of /run/netns that is no namespace (another run left it half made) puts nothing
# before "ready": callers read the first line. In a mount namespace of the test's own, whose
# /run/netns is a fresh folder, so that the stale entry is nobody else's trouble.
unshare --mount --propagation private -- bash -c '
    set -e
    mount -t tmpfs rd-netns /run/netns
    : >/run/netns/rd-stale-entry
    exec bash "$1/scripts/netns-session.sh" hold "$2" --bin "$3"' _ "$SOURCE" "$WORK/run4" "$BIN" \
    </dev/null >"$WORK/out4" 2>&1 &
pid4=$!
for _ in $(seq 1 200); do
    [ -s "$WORK/out4" ] && break
    kill -0 "$pid4" 2>/dev/null || break
    sleep 0.1
done
first="$(head -n 1 "$WORK/out4")"
[[ "$first" == "ready "* ]] || fail "with a stale /run/netns entry the first line was: $first"
kill -TERM "$pid4" 2>/dev/null
for _ in $(seq 1 200); do
    kill -0 "$pid4" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid4" 2>/dev/null && { fail "hold with a stale entry did not end on TERM"; kill -KILL "$pid4"; }
wait "$pid4"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "netns-session: all checks passed"
