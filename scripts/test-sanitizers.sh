#!/usr/bin/env bash
# The unit suites (scripts/test.sh --unit) built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, and one whole run, the widest path
# (uncached, JSON). Any report fails the run. CMAKE_ARGS reach CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run test
# Line tables only (-g1): the reports' stacks name file and line all the same,
# and the build compiles in about four fifths of the time with -g.
if [ ! -f build-asan/CMakeCache.txt ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKAVRO5_BENCH=OFF -DKAVRO5_WEBENGINE=OFF \
    -DCMAKE_CXX_FLAGS="-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 ${CMAKE_ARGS:-}
fi
# What the unit suites and the whole run use, no more.
cmake --build build-asan -j2 --target kavro5_unit_tests
echo "the sanitizer build: $SECONDS s"
# Qt and fontconfig keep caches for the life of the process: leaks at exit are not ours to judge.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
began=$SECONDS
BUILD_DIR=build-asan scripts/test.sh --unit
echo "the unit suites under the sanitizers: $(( SECONDS - began )) s"
began=$SECONDS
bin="$(pwd)/build-asan/kavro5"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$bin" --run --uncached --json >run.json 2>err.txt) || {
  echo "FAIL: the whole run under the sanitizers: $(head -c 2000 "$work/err.txt")"; exit 1; }
[ ! -s "$work/err.txt" ] || { echo "FAIL: the whole run wrote to stderr: $(head -c 2000 "$work/err.txt")"; exit 1; }
python3 -c 'import json, sys; json.load(open(sys.argv[1], encoding="utf-8"))' "$work/run.json"
echo "one whole run under the sanitizers: passed, $(( SECONDS - began )) s"
