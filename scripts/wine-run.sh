#!/usr/bin/env bash
# Runs a Windows program under Wine in the build folder's prefix, in the
# Japanese locale (code page 932), with Wine's own notes silenced. The exit
# status is the program's. CTest uses this as the cross-compiling emulator.
#   scripts/wine-run.sh PREFIX PROGRAM.exe [ARGS...]
set -euo pipefail
prefix=$1
shift
"$(dirname "$0")/wine-prefix.sh" "$prefix"
export WINEPREFIX=$(realpath -m "$prefix") WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} LC_ALL=ja_JP.UTF-8
exec wine "$@"
