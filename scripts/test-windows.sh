#!/usr/bin/env bash
# Builds the Windows program and runs its tests under Wine: the core suite,
# the front end's windows, canvas and clipboard, and a whole headless run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps-windows.sh
BUILD_DIR=${BUILD_DIR_WIN:-build-win}
# The prefix is made once per build folder, before the tests share it. It
# needs nothing of the build and mostly waits on wineboot: made beside it.
scripts/wine-prefix.sh "$BUILD_DIR/wineprefix" &
prefix=$!
built=0
scripts/build-windows.sh || built=$?
wait $prefix || { echo "FAIL: the Wine prefix $BUILD_DIR/wineprefix could not be made" >&2; exit 1; }
[ $built -eq 0 ] || exit $built
echo "the Windows build and the Wine prefix: $SECONDS s"
# A prefix's desktop process keeps the display it was started with: every Wine
# process of the tests runs on one in-memory X server, from a stopped prefix.
export WINEPREFIX=$(realpath "$BUILD_DIR/wineprefix")
wineserver -k 2>/dev/null || true
status=0
# Two at a time: the whole runs beside the core suite; the tests that need the
# desktop or the registry to themselves are marked to run alone.
scripts/xvfb-run.sh ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 ${CTEST_ARGS:-} || status=$?
wineserver -k 2>/dev/null || true
exit $status
