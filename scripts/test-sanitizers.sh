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
# The kill, install and package checks exercise no code the other tests miss;
# they run once, in the plain build.
ctest --test-dir build-asan --output-on-failure -j2 -E '^script\.(kill_run|install|package)$' ${CTEST_ARGS:-}
