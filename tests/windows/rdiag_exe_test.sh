#!/usr/bin/env bash
# rdiag.exe under Wine against the Linux stand-ins on loopback: every command group gives the same
# output and exit status as the Linux rdiag does against a stand-in playing the same scenario.
#   rdiag_exe_test.sh HOST_BIN_DIR WINDOWS_BIN_DIR WINE_EMULATOR WINE_PREFIX
# The Windows service stand-in keeps its home where the Windows program looks by default (the
# Wine prefix's C:\ProgramData\ZeroTier\One), so rdiag.exe runs without --home. Windows writes a
# line break as CR LF on a console or pipe; CRs are dropped before comparing.
# Needs root for a private network namespace (ports 6154 and 12345 on loopback); skips without.
set -euo pipefail
HOST_BIN="$1" WIN_BIN="$2" WINE="$3" PREFIX="$4"

if [ -z "${RD_IN_NETNS:-}" ]; then
    if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
        echo "SKIP: needs root for a private network namespace"
        exit 77
    fi
    exec env RD_IN_NETNS=1 unshare -n bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

# Wine's server owns the sockets of the programs it runs, so it must live in this namespace: the
# prefix given is this test's own (ctest runs one such test at a time), and its server is ended
# with the test.
export WINEPREFIX="$PREFIX"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/rdiag-exe.XXXXXX")"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$WORK" "${WIN_HOME:-/nonexistent}"
    timeout 30 /usr/lib/wine/wineserver -w 2>/dev/null || /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# The prefix exists once the emulator has run once; its ProgramData is where the service lives.
"$WINE" cmd /c exit 0 >/dev/null 2>&1 || true
WIN_HOME="$PREFIX/drive_c/ProgramData/ZeroTier/One"
mkdir -p "$WIN_HOME" "$WORK/linux-home"

# Each network names its device ("device"), so that both stand-ins answer the same record.
cat >"$WORK/scenario.json" <<'JSON'
{
  "node": {"address": "4f2a91c3d7", "online": true, "version": "1.10.6", "clock": 1700000000000},
  "networks": [
    {"number": "12345678", "name": "diag", "requestingPolls": 1, "assignedAddresses": ["10.147.17.5/24"],
     "device": "ztdiag0001"}
  ]
}
JSON

# start_standin HOME READY_FILE: a zt-standin on a free loopback port, which it writes into
# READY_FILE once it accepts connections. Not in a subshell: its PID must reach the clean-up.
start_standin() {
    "$HOST_BIN/zt-standin" --home "$1" --port 0 --scenario "$WORK/scenario.json" --ready-file "$2" \
        >"$2.log" 2>&1 &
    PIDS+=($!)
    for _ in $(seq 100); do
        [ -s "$2" ] && return 0
        sleep 0.05
    done
    echo "zt-standin did not become ready" >&2
    return 1
}
start_standin "$WORK/linux-home" "$WORK/linux.ready"
start_standin "$WIN_HOME" "$WORK/win.ready"
LINUX_PORT="$(cat "$WORK/linux.ready")"
WIN_PORT="$(cat "$WORK/win.ready")"

failures=0
# same NAME LINUX-ARGS... -- WINDOWS-ARGS...: both runs, same stdout and exit status.
same() {
    local name="$1"; shift
    local linux=() windows=()
    while [ "$1" != -- ]; do linux+=("$1"); shift; done
    shift
    windows=("$@")
    local lrc=0 wrc=0
    timeout 60 "${linux[@]}" >"$WORK/linux.out" 2>"$WORK/linux.err" </dev/null || lrc=$?
    { timeout 60 "${windows[@]}" 2>"$WORK/win.err" </dev/null && echo 0 >"$WORK/win.rc" || echo $? >"$WORK/win.rc"; } \
        | tr -d '\r' >"$WORK/win.out"
    wrc="$(cat "$WORK/win.rc")"
    if [ "$lrc" != "$wrc" ] || ! cmp -s "$WORK/linux.out" "$WORK/win.out"; then
        echo "FAIL $name: Linux exit $lrc, Windows exit $wrc"
        diff "$WORK/linux.out" "$WORK/win.out" || true
        sed 's/^/  linux stderr: /' "$WORK/linux.err"
        tr -d '\r' <"$WORK/win.err" | sed 's/^/  windows stderr: /'
        failures=$((failures + 1))
    else
        echo "ok   $name (exit $lrc): $(head -c 200 "$WORK/linux.out" | tr '\n' '|')"
    fi
}
vpn() { # vpn NAME ARGS...: one rdiag command against each stand-in
    local name="$1"; shift
    same "$name" "$HOST_BIN/rdiag" --home "$WORK/linux-home" --port "$LINUX_PORT" "$@" \
        -- "$WINE" "$WIN_BIN/rdiag.exe" --port "$WIN_PORT" "$@"
}

vpn "status" status
vpn "status -j" -j status
vpn "expand" expand 12345678
vpn "expand of a bad number" expand 1234567x
vpn "join" join 12345678
vpn "wait" wait 12345678
vpn "networks" networks
vpn "networks -j" -j networks
vpn "status-of an unknown network" status-of 87654321
vpn "leave-all" leave-all
vpn "networks after leave-all" networks
vpn "bad usage" join

# A hostile service: answers that are not the records asked for fail with their sentence (exit 1);
# a strange field beside a usable ID still shows and leaves the network. Both builds, word for word.
# Started on the homes the first stand-ins kept their networks in: keepNetworks off, so that the
# networks joined are the ones this scenario marks.
NEST="$(printf '%*s' 2000000 '' | tr ' ' '[')$(printf '%*s' 2000000 '' | tr ' ' ']')"
cat >"$WORK/hostile.json" <<JSON
{
  "node": {"keepNetworks": false},
  "networks": [
    {"number": "00000005", "joined": true, "assignedAddresses": ["abc", "10.147.17.5/99"], "device": "ztdiag0005"},
    {"number": "00000006", "joined": true, "assignedAddresses": ["fd00::5/88"], "device": "ztdiag0006"},
    {"number": "00000007", "joined": true, "name": "\\u001b[2J\\u009b31m\\u202eevil", "device": "ztdiag0007"}
  ],
  "faults": [
    {"path": "/status", "status": 200, "body": "{}"},
    {"method": "GET", "path": "/network/5e6f7a8b9c000008", "status": 200,
     "body": "{\"id\":\"1122334455667788\",\"status\":\"OK\",\"assignedAddresses\":[\"10.147.17.5/24\"]}"},
    {"method": "DELETE", "path": "/network/5e6f7a8b9c000008", "status": 200, "body": "{\"result\":false}"},
    {"method": "GET", "path": "/network", "status": 200,
     "body": "[{\"id\":\"5e6f7a8b9c000007\",\"name\":5,\"assignedAddresses\":\"10.147.17.5/24\"},{\"id\":1234}]"},
    {"method": "POST", "path": "/network/5e6f7a8b9c000009", "status": 200, "body": "$NEST"}
  ]
}
JSON
unset NEST
"$HOST_BIN/zt-standin" --home "$WORK/linux-home" --port 0 --scenario "$WORK/hostile.json" \
    --ready-file "$WORK/hostile-linux.ready" >"$WORK/hostile-linux.log" 2>&1 &
PIDS+=($!)
"$HOST_BIN/zt-standin" --home "$WIN_HOME" --port 0 --scenario "$WORK/hostile.json" \
    --ready-file "$WORK/hostile-win.ready" >"$WORK/hostile-win.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do
    [ -s "$WORK/hostile-linux.ready" ] && [ -s "$WORK/hostile-win.ready" ] && break
    sleep 0.05
done
HOSTILE_LINUX_PORT="$(cat "$WORK/hostile-linux.ready")"
HOSTILE_WIN_PORT="$(cat "$WORK/hostile-win.ready")"
# both_said NAME PHRASE: the last two runs of same both said PHRASE (on either stream).
both_said() {
    if ! grep -qF -- "$2" "$WORK/linux.out" "$WORK/linux.err" \
        || ! tr -d '\r' <"$WORK/win.err" | cat - "$WORK/win.out" | grep -qF -- "$2"; then
        echo "FAIL $1: not both say: $2"
        failures=$((failures + 1))
    fi
}
# hostile NAME PHRASE ARGS...: as vpn against the hostile stand-ins; both runs also say PHRASE.
hostile() {
    local name="$1" phrase="$2"; shift 2
    same "$name" "$HOST_BIN/rdiag" --home "$WORK/linux-home" --port "$HOSTILE_LINUX_PORT" "$@" \
        -- "$WINE" "$WIN_BIN/rdiag.exe" --port "$HOSTILE_WIN_PORT" "$@"
    both_said "$name" "$phrase"
}
hostile "status answered {}" "holds no node address" status
hostile "wait, no address among the texts" "gave this computer no address" wait 00000005
hostile "wait, IPv6 only" "This network gives the PC no IPv4 address; vehicle interfaces are reached over IPv4" \
    wait 00000006
hostile "wait, the record of another network" "not the record of network 5e6f7a8b9c000008" wait 5e6f7a8b9c000008
hostile "leave answered result false" "did not leave 5e6f7a8b9c000008" leave 5e6f7a8b9c000008
hostile "join answered by a 2-million-deep nest" "could not be read" join 5e6f7a8b9c000009
hostile "networks, a field of the wrong type" "5e6f7a8b9c000007 (null) (null) (null)" networks
hostile "-j escapes C1 and bidirectional controls" '"name":"\u001b[2J\u009b31m\u202eevil"' -j status-of 00000007
hostile "leave-all, a field of the wrong type" "left 5e6f7a8b9c000007" leave-all

# Addresses rdiag refuses before anything is sent: another computer's (192.0.2.9, a documentation
# address no interface holds) at once with exit 1, a chat peer that is no single host as bad usage.
local_rows() { # local_rows NAME PHRASE ARGS...: one command of rdiag itself, both builds
    local name="$1" phrase="$2"; shift 2
    same "$name" timeout 10 "$HOST_BIN/rdiag" "$@" -- timeout 10 "$WINE" "$WIN_BIN/rdiag.exe" "$@"
    both_said "$name" "$phrase"
}
local_rows "discover from another computer's address" "192.0.2.9 is not an address of this PC" discover 192.0.2.9/24
local_rows "chat from another computer's address" "192.0.2.9 is not an address of this PC" \
    chat --local 192.0.2.9 --peer 127.0.0.2
local_rows "chat to the wildcard address" "'0.0.0.0' is not the IPv4 address of one host" \
    chat --local 127.0.0.1 --peer 0.0.0.0
local_rows "chat to a multicast group" "'239.255.1.1' is not the IPv4 address of one host" \
    chat --local 127.0.0.1 --peer 239.255.1.1

# Discovery and chat on loopback addresses, against one vci-standin. On Windows the socket bound to
# the own address hears the reply group too; under Wine (Linux underneath) it does not, so the
# stand-in answers to the requester's own address here: this checks the request, the reply's
# decoding and the output, not the group delivery.
"$HOST_BIN/vci-standin" --addr 127.0.0.2/8 --reply unicast --echo --chat-label vci >"$WORK/vci.log" 2>&1 &
VCI_PID=$!
PIDS+=($!)
for _ in $(seq 100); do grep -q "chat listening" "$WORK/vci.log" && break; sleep 0.05; done
same "discover" "$HOST_BIN/rdiag" discover 127.0.0.1/8 -- "$WINE" "$WIN_BIN/rdiag.exe" discover 127.0.0.1/8

chat() { # chat PROGRAM...: one line typed, the peer's echo printed
    printf 'hello\n' | timeout 60 "$@" chat --local 127.0.0.1 --peer 127.0.0.2 --label me --wait 700
}
lrc=0; wrc=0
chat "$HOST_BIN/rdiag" >"$WORK/linux.out" 2>"$WORK/linux.err" || lrc=$?
{ chat "$WINE" "$WIN_BIN/rdiag.exe" 2>"$WORK/win.err" && echo 0 >"$WORK/win.rc" || echo $? >"$WORK/win.rc"; } \
    | tr -d '\r' >"$WORK/win.out"
wrc="$(cat "$WORK/win.rc")"
if [ "$lrc" != "$wrc" ] || ! cmp -s "$WORK/linux.out" "$WORK/win.out"; then
    echo "FAIL chat: Linux exit $lrc, Windows exit $wrc"
    diff "$WORK/linux.out" "$WORK/win.out" || true
    tr -d '\r' <"$WORK/win.err" | sed 's/^/  windows stderr: /'
    failures=$((failures + 1))
else
    echo "ok   chat (exit $lrc): $(tr '\n' '|' <"$WORK/linux.out")"
fi

# Replies that name an address elsewhere: only one inside the network (an own subnet or a managed
# route) is listed; 8.8.8.8 never is, since the chat would leave the PC by its default route.
kill "$VCI_PID" 2>/dev/null || true
wait "$VCI_PID" 2>/dev/null || true
host=3
for named in 8.8.8.8/24 192.168.7.20/24; do
    "$HOST_BIN/vci-standin" --addr "127.0.0.$host/8" --reply unicast --label "names $named" \
        --reply-address "$named" >"$WORK/vci-$host.log" 2>&1 &
    PIDS+=($!)
    host=$((host + 1))
done
# The stand-in's discovery half starts beside its chat half: wait for both of each.
for _ in $(seq 100); do
    ready=0
    for log in "$WORK/vci-3.log" "$WORK/vci-4.log"; do
        grep -q "chat listening" "$log" && grep -q "listening on 239.255.1.1" "$log" && ready=$((ready + 1))
    done
    [ "$ready" -eq 2 ] && break
    sleep 0.05
done
same "discover, replies naming addresses elsewhere" "$HOST_BIN/rdiag" discover 127.0.0.1/8 \
    -- "$WINE" "$WIN_BIN/rdiag.exe" discover 127.0.0.1/8
both_said "discover, replies naming addresses elsewhere" "no interface answered"
same "discover behind a managed route" "$HOST_BIN/rdiag" discover 127.0.0.1/8 --route 192.168.7.0/24 \
    -- "$WINE" "$WIN_BIN/rdiag.exe" discover 127.0.0.1/8 --route 192.168.7.0/24
both_said "discover behind a managed route" "names 192.168.7.20/24	192.168.7.20"
if grep -q 8.8.8.8 "$WORK/linux.out" "$WORK/win.out"; then
    echo "FAIL discover behind a managed route: 8.8.8.8 was listed"
    failures=$((failures + 1))
fi

# discover --wait: a stand-in that leaves the first nine requests unanswered (one pass asks eight
# times, every 250 ms of its 2 s window) is heard only by a second pass. Each build meets a fresh
# stand-in, since the stand-in counts the requests it heard.
late_standin() { # late_standin: a fresh one at 127.0.0.6, ready when it returns
    [ -z "${LATE_PID:-}" ] || { kill "$LATE_PID" 2>/dev/null || true; wait "$LATE_PID" 2>/dev/null || true; }
    "$HOST_BIN/vci-standin" --addr 127.0.0.6/8 --reply unicast --label late --ignore-requests 9 \
        >"$WORK/late.log" 2>&1 &
    LATE_PID=$!
    PIDS+=($!)
    for _ in $(seq 100); do grep -q "listening on 239.255.1.1" "$WORK/late.log" && break; sleep 0.05; done
}
late_row() { # late_row NAME EXIT EXPECTED-OUTPUT DISCOVER-ARGS...
    local name="$1" want_rc="$2" want_out="$3"; shift 3
    local lrc=0 wrc=0
    late_standin
    timeout 60 "$HOST_BIN/rdiag" discover "$@" >"$WORK/linux.out" 2>"$WORK/linux.err" </dev/null || lrc=$?
    late_standin
    { timeout 60 "$WINE" "$WIN_BIN/rdiag.exe" discover "$@" 2>"$WORK/win.err" </dev/null && echo 0 >"$WORK/win.rc" \
        || echo $? >"$WORK/win.rc"; } | tr -d '\r' >"$WORK/win.out"
    wrc="$(cat "$WORK/win.rc")"
    printf '%s' "$want_out" >"$WORK/want.out"
    if [ "$lrc" != "$want_rc" ] || [ "$wrc" != "$want_rc" ] || ! cmp -s "$WORK/linux.out" "$WORK/want.out" \
        || ! cmp -s "$WORK/win.out" "$WORK/want.out"; then
        echo "FAIL $name: Linux exit $lrc, Windows exit $wrc (want $want_rc)"
        diff "$WORK/want.out" "$WORK/linux.out" | sed 's/^/  linux: /' || true
        diff "$WORK/want.out" "$WORK/win.out" | sed 's/^/  windows: /' || true
        tr -d '\r' <"$WORK/win.err" | sed 's/^/  windows stderr: /'
        failures=$((failures + 1))
    else
        echo "ok   $name (exit $lrc): $(tr '\n' '|' <"$WORK/linux.out")"
    fi
}
late_row "discover, one pass misses an interface answering only later" 1 "" 127.0.0.1/8
late_row "discover --wait hears an interface answering only later" 0 "late	127.0.0.6
" 127.0.0.1/8 --wait 10

[ "$failures" -eq 0 ] || { echo "$failures command(s) differ"; exit 1; }
