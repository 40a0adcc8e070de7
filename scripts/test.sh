#!/usr/bin/env bash
# Runs the tests through CTest; non-zero exit on any failure.
#   scripts/test.sh           every test
#   scripts/test.sh --system  the tests of whole programs: scripts, browser,
#                             X server, Wayland, board load, nginx and hostile clients, packages
#   scripts/test.sh --unit    the rest: the unit suites, the fuzz corpus, the
#                             board server's suite (what the sanitizers judge best)
# CTEST_ARGS are passed on (e.g. CTEST_ARGS="-R Report").
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
system='^(script\.|board\.(browser|load\.|nginx|hostile|pictures)|board_window$|window_titles$|desktop_scale\.)'
select=()
jobs=-j2
case "${1:-}" in
  # Both halves, each as below.
  "") rc=0
      "$0" --system || rc=$?
      "$0" --unit || rc=$?
      exit $rc ;;
  # Two processors' worth of tests at once, and beside them the three that
  # mostly wait: hostile clients, two boards, the package check's root (their
  # slots: tests/CMakeLists.txt).
  --system) select=(-R "$system"); jobs=-j11 ;;
  --unit) select=(-E "$system") ;;
  *) echo "usage: scripts/test.sh [--system|--unit]" >&2; exit 2 ;;
esac
ctest --test-dir "$BUILD_DIR" --output-on-failure "$jobs" "${select[@]}" ${CTEST_ARGS:-}
