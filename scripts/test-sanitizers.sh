#!/usr/bin/env bash
# The test suite a second time, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if [ ! -f build-asan/CMakeCache.txt ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKAVRO5_BENCH=OFF -DKAVRO5_WEBENGINE=OFF \
    -DCMAKE_CXX_FLAGS="-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
fi
cmake --build build-asan -j2
# Qt and fontconfig keep caches for the life of the process: leaks at exit are not ours to judge.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The kill, install and package checks exercise no code the other tests miss,
# and the whole runs repeat one code path: they run in the plain build, and
# here one whole run (uncached, JSON: the widest path) stands for them.
ctest --test-dir build-asan --output-on-failure -j2 -E '^script\.(kill_run|install|package|whole_runs)$' ${CTEST_ARGS:-}
bin="$(pwd)/build-asan/kavro5"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$bin" --run --uncached --json >run.json 2>err.txt) || {
  echo "FAIL: the whole run under the sanitizers: $(head -c 2000 "$work/err.txt")"; exit 1; }
[ ! -s "$work/err.txt" ] || { echo "FAIL: the whole run wrote to stderr: $(head -c 2000 "$work/err.txt")"; exit 1; }
python3 -c 'import json, sys; json.load(open(sys.argv[1], encoding="utf-8"))' "$work/run.json"
echo "one whole run under the sanitizers: passed"
