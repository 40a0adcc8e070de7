#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for a
# bounded time (FUZZ_SECONDS, default 60). New inputs go to a temporary folder;
# a crashing input is kept in build-fuzz/crashes/ to be added to fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKAVRO5_FUZZ=ON -DKAVRO5_TESTS=OFF -DKAVRO5_BENCH=OFF -DKAVRO5_WEBENGINE=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
fi
cmake --build build-fuzz -j2 --target $(cd fuzz && ls *_fuzz.cpp | sed 's/_fuzz.cpp$//; s/^/fuzz_/')
mkdir -p build-fuzz/crashes
status=0
for target in build-fuzz/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  work=$(mktemp -d)
  echo "== $name: ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=0 "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
       -artifact_prefix=build-fuzz/crashes/"$name"- "$work" "fuzz/corpus/$name" 2>&1 | tail -3; then
    status=1
  fi
  rm -rf "$work"
done
exit $status
