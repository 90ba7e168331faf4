#!/usr/bin/env bash
# What remote-diagnostic.exe makes Windows load before its first line of code runs: only the DLLs
# that reading the skins and showing the first window need. The others (accessibility, WinHTTP,
# the address look-ups, GDI+, Uniscribe, the save dialog, the shell) are delay-loaded at their
# first call (cmake/WindowsBuild.cmake); under Wine each imported DLL took about a millisecond
# before the window, with the DLLs it pulls in.
#   load_time_imports_test.sh WINDOWS_BIN_DIR
set -euo pipefail
WIN_BIN="$1"
command -v x86_64-w64-mingw32-objdump >/dev/null || { echo "skipped: no x86_64-w64-mingw32-objdump"; exit 77; }
expected="ADVAPI32.dll COMCTL32.dll GDI32.dll KERNEL32.dll msvcrt.dll ole32.dll USER32.dll WS2_32.dll xmllite.dll"
imported="$(x86_64-w64-mingw32-objdump -p "$WIN_BIN/remote-diagnostic.exe" | sed -n 's/^\s*DLL Name: //p' | sort -f | xargs)"
if [ "$imported" != "$expected" ]; then
    echo "FAIL: remote-diagnostic.exe imports at load: $imported"
    echo "      expected only:                     $expected"
    exit 1
fi
echo "remote-diagnostic.exe imports at load only: $imported"
