#!/usr/bin/env bash
# The tree's layering, read from its #include and #if lines: each rule is a row (a name, the
# folders it covers, the lines it forbids there). The rows run over the tree, where none may find
# anything, and over a small fixture tree that breaks each rule once, where each must find its
# own break, so that a rule whose pattern has gone stale fails here instead of passing for ever.
#   layering_test.sh SOURCE_DIR
set -euo pipefail
ROOT="$1"
WORK="$(mktemp -d /tmp/rd-layering-test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

APPLICATION="program app ui session discovery vpn chat cli"
POSIX_HEADERS='sys/|unistd\.h|pthread\.h|netinet/|arpa/|poll\.h|fcntl\.h|dlfcn\.h|netdb\.h|ifaddrs\.h|net/|signal\.h|termios\.h|dirent\.h|curl/'

# name|folders|forbidden lines (extended regex)
RULES=(
    "sim takes nothing of rdiag, the start-up services or the program's subsystems|sim|^\s*#\s*include\s*\"(cli|vpn|discovery|chat|session|ui|app|program)/"
    "the start-up services include no window|app|^\s*#\s*include\s*\"(ui|program)/"
    "work threads know their windows only through their own interfaces|session chat discovery vpn|^\s*#\s*include\s*\"(ui|program)/"
    "the layers below include nothing above them|platform display_text version|^\s*#\s*include\s*\"(vpn|discovery|chat|session|ui|app|program|cli|toolkit|sim)/"
    "the toolkit includes nothing of the program|toolkit|^\s*#\s*include\s*\"(vpn|discovery|chat|session|ui|app|program|cli|sim|display_text)/"
    "application code includes no Qt header|$APPLICATION display_text|^\s*#\s*include\s*<Q[A-Za-z]"
    "application code includes no POSIX header|$APPLICATION display_text|^\s*#\s*include\s*<($POSIX_HEADERS)"
    "application code has no platform #if|$APPLICATION display_text|^\s*#\s*(if|ifdef|ifndef|elif)\b.*(_WIN32|__linux__|__unix__|__MINGW|_MSC_VER)"
    "the shared control headers have no platform #if|toolkit/controls toolkit/core|^\s*#\s*(if|ifdef|ifndef|elif)\b.*(_WIN32|__linux__|__unix__|__MINGW|_MSC_VER)"
)

# findings TREE FOLDERS REGEX: the forbidden lines of the rule in TREE, as file:line:text.
findings() {
    local tree="$1" folders="$2" regex="$3" dirs=() folder
    for folder in $folders; do
        [ -d "$tree/$folder" ] && dirs+=("$tree/$folder")
    done
    [ ${#dirs[@]} -gt 0 ] || return 0
    grep -rnE --include='*.cpp' --include='*.h' --include='*.hpp' --include='*.h.in' "$regex" "${dirs[@]}" | sed "s|^$tree/||" || true
}

fails=0
check_rule() { # check_rule TREE EXPECTATION(none|some) ROW
    local tree="$1" expected="$2" name folders regex found
    IFS='|' read -r name folders regex <<<"$3"
    found="$(findings "$tree" "$folders" "$regex")"
    if [ "$expected" = none ] && [ -n "$found" ]; then
        echo "FAIL  $name:"
        echo "$found" | sed 's/^/        /'
        fails=$((fails + 1))
    elif [ "$expected" = some ] && [ -z "$found" ]; then
        echo "FAIL  $name: the fixture's break of this rule was not found"
        fails=$((fails + 1))
    else
        echo "ok    $name ($expected)"
    fi
}

# The fixture: one file that breaks every rule, in each folder a rule covers.
FIXTURE="$WORK/tree"
for row in "${RULES[@]}"; do
    IFS='|' read -r _ folders _ <<<"$row"
    for folder in $folders; do
        mkdir -p "$FIXTURE/$folder"
        cat >"$FIXTURE/$folder/broken.h" <<'EOF'
#pragma once
#include "cli/display_text.h"
#include "app/settings.h"
#include "ui/main_frame.h"
#include "vpn/zt_api_client.h"
#include <QWidget>
#include <sys/socket.h>
#ifndef _WIN32
class QWidget;
#endif
EOF
    done
done

echo "== the tree"
for row in "${RULES[@]}"; do
    check_rule "$ROOT" none "$row"
done
echo "== a tree that breaks every rule"
for row in "${RULES[@]}"; do
    check_rule "$FIXTURE" some "$row"
done
[ "$fails" -eq 0 ] || { echo "$fails rule(s) failed"; exit 1; }
echo "every rule holds"
