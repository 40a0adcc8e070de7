#!/usr/bin/env bash
# Where does a cold build's processor time go? Configures a new folder with the
# build type, toolchain, flags and KAVRO5_ options of an existing build folder (build/ unless
# --from names another, e.g. build-asan), builds the given targets there with no
# compiler cache, and prints the processor seconds (user + system) of every
# compilation, the sum by target and the whole build's.
# Usage: bench/compile_cost.sh [--from DIR] [-jN] TARGET...
#   bench/compile_cost.sh kavro5_system_tests
#   bench/compile_cost.sh --from build-asan kavro5_unit_tests
#   bench/compile_cost.sh --from build-win all
set -euo pipefail
cd "$(dirname "$0")/.."
from=build
jobs=-j2
while [ $# -gt 0 ]; do
  case "$1" in
    --from) from=$2; shift 2 ;;
    -j*) jobs=$1; shift ;;
    -*) echo "usage: bench/compile_cost.sh [--from DIR] [-jN] TARGET..." >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: bench/compile_cost.sh [--from DIR] [-jN] TARGET..." >&2; exit 2; }
[ -f "$from/CMakeCache.txt" ] || { echo "no configured build folder at $from" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The compilations are timed by a launcher, one line each: seconds user system object.
cat >"$work/launcher" <<'EOF'
#!/usr/bin/env bash
out=
prev=
for arg in "$@"; do
  [ "$prev" = -o ] && out=$arg
  prev=$arg
done
status=0
/usr/bin/time -f "%U %S $out" -o "$COMPILE_COST_LOG.$$" "$@" || status=$?
cat "$COMPILE_COST_LOG.$$" >>"$COMPILE_COST_LOG"
rm -f "$COMPILE_COST_LOG.$$"
exit $status
EOF
chmod +x "$work/launcher"

# What decides the compilations: build type, flags, the project's own options.
options=()
while IFS= read -r line; do
  options+=("-D$line")
done < <(grep -E '^(CMAKE_BUILD_TYPE|CMAKE_TOOLCHAIN_FILE|CMAKE_CXX_FLAGS[A-Z_]*|KAVRO5_[A-Z0-9_]+):' "$from/CMakeCache.txt" |
         grep -v '^KAVRO5_[A-Z0-9_]*_PATH:')
cmake --no-warn-unused-cli -S . -B "$work/build" "${options[@]}" -DCMAKE_CXX_COMPILER_LAUNCHER="$work/launcher" >/dev/null
export COMPILE_COST_LOG="$work/times" CCACHE_DISABLE=1
: >"$COMPILE_COST_LOG"
/usr/bin/time -f '%e %U %S' -o "$work/whole" cmake --build "$work/build" "$jobs" --target "$@" >"$work/build.log" ||
  { tail -n 30 "$work/build.log"; exit 1; }
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$work/times" "$work/whole" <<'PY'
import collections, re, sys
rows = []
for line in open(sys.argv[1]):
    user, system, out = line.split(maxsplit=2)
    rows.append((float(user) + float(system), out.strip()))
rows.sort(reverse=True)
print("%9s  %s" % ("processor", "compilation"))
for seconds, out in rows:
    print("%8.2fs  %s" % (seconds, out))
by_target = collections.Counter()
for seconds, out in rows:
    match = re.search(r"CMakeFiles/([^/]+)\.dir/", out)
    by_target[match.group(1) if match else "?"] += seconds
print("\n%9s  %s" % ("processor", "target"))
for target, seconds in by_target.most_common():
    print("%8.2fs  %s" % (seconds, target))
wall, user, system = (float(x) for x in open(sys.argv[2]).read().split())
print("\n%d compilations, %.1f processor seconds compiling" % (len(rows), sum(s for s, _ in rows)))
print("whole build (compiling, moc, linking): %.1f s wall, %.1f processor seconds"
      % (wall, user + system))
PY
