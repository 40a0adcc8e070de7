#!/usr/bin/env bash
# Builds in build/ (BUILD_DIR): everything, the tests and benchmarks too, or
# with --programs only kavro5 and kavro5-board (what `make run` needs; a build
# folder made that way leaves the tests out until the next full build), or
# with --system or --unit what that half of the tests needs (scripts/test.sh;
# the benchmarks come with --system). CMAKE_ARGS are passed to CMake when it
# configures.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
programs=0
targets=()
case "${1:-}" in
  "") ;;
  --programs) programs=1 ;;
  --system) targets=(--target kavro5_system_tests) ;;
  --unit) targets=(--target kavro5_unit_tests) ;;
  *) echo "usage: scripts/build.sh [--programs|--system|--unit]" >&2; exit 2 ;;
esac

options=()
if [ $programs -eq 1 ]; then
  [ -f "$BUILD_DIR/CMakeCache.txt" ] || options=(-DKAVRO5_TESTS=OFF -DKAVRO5_BENCH=OFF)
  targets=(--target kavro5)
  # The board server is left out only where it was switched off.
  grep -qx 'KAVRO5_BOARD:BOOL=OFF' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || targets+=(kavro5-board)
elif ! grep -qx 'KAVRO5_TESTS:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
  options=(-DKAVRO5_TESTS=ON -DKAVRO5_BENCH=ON)
fi
# Configured once; again when packages came or went since (an optional
# library such as Qt WebEngine is looked for at configure time).
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ] || [ ${#options[@]} -gt 0 ] ||
   [ /var/lib/dpkg/status -nt "$BUILD_DIR/CMakeCache.txt" ]; then
  # Installing and packaging (cpack, as the package tests run it) take what this
  # script built: by default they would first build every target, the half of
  # the tests this build left out included, several at once in one folder.
  [ -f "$BUILD_DIR/CMakeCache.txt" ] ||
    options+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
  cmake -S . -B "$BUILD_DIR" "${options[@]}" ${CMAKE_ARGS:-}
  touch "$BUILD_DIR/CMakeCache.txt"
fi
cmake --build "$BUILD_DIR" -j2 "${targets[@]}"
