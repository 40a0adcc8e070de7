#!/usr/bin/env bash
# One program per folder under Wine, as two_programs.sh checks it for Linux: a
# second headless run started in a folder where one is running stops at once
# with a line naming the folder and touches nothing; the first run completes
# with its own images. A program that was killed leaves no lock behind.
#   two_programs.sh KAVRO5.EXE WINEPREFIX
set -u
exe=$(realpath "$1")
prefix=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../../scripts/wine-run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
errors() { grep -v -e '^X connection to' -e '^$' "$1"; }
# Wine hands the console's Ctrl-C (SIGINT to the program) only to a program
# with a console, and makes one for a terminal: the program runs on script(1)'s
# pseudo-terminal, its output still in files. Sets pid (the program's own:
# wine-run.sh ends in exec and Wine's loader keeps the process) and launcher
# (whose status is the program's).
start_on_console() {
  local dir=$1 out=$2 err=$3
  shift 3
  rm -f "$work/pid"
  (cd "$dir" && exec script -qec "echo \$\$ >'$work/pid'; exec $(printf '%q ' "$wine_run" "$prefix" "$exe" "$@") >'$out' 2>'$err'" /dev/null </dev/null >/dev/null) &
  launcher=$!
  while [ ! -s "$work/pid" ] && kill -0 "$launcher" 2>/dev/null; do sleep 0.01; done
  pid=$(cat "$work/pid" 2>/dev/null)
}
# wine-run.sh ends in exec: the pid of a program started this way is the program's.
k5() { "$wine_run" "$prefix" "$exe" "$@"; }
dir="$work/one folder"
mkdir "$dir"

(cd "$dir" && exec "$wine_run" "$prefix" "$exe" --run --quiet >"$work/first.out" 2>"$work/first.err") &
first=$!
while kill -0 "$first" 2>/dev/null && [ ! -e "$dir/K5I5.BMP" ]; do sleep 0.01; done
before=$(cd "$dir" && ls)

(cd "$dir" && k5 --run --quiet >"$work/second.out" 2>"$work/second.err")
second=$?
errors "$work/second.err" >"$work/second.msg"
echo "second program: status $second: $(cat "$work/second.msg")"
[ "$second" = 1 ] || bad "second program: status $second"
[ "$(wc -l <"$work/second.msg")" = 1 ] || bad "second program: not one line on standard error"
# The program names the folder as Windows sees it (Z:\...\one folder).
grep -qF "$(basename "$work")\\one folder" "$work/second.msg" || bad "second program: the message does not name the folder"
[ ! -s "$work/second.out" ] || bad "second program printed a report"
[ -e "$dir/K5I1.BMP" ] || bad "the first run's work images were erased"
after=$(cd "$dir" && ls)
for f in $before; do
  grep -qxF "$f" <<<"$after" || bad "$f vanished when the second program started"
done

wait "$first"
status=$?
[ "$status" = 0 ] || bad "first run: status $status: $(errors "$work/first.err" | head -c 300)"
grep -q 'KAVRO5 RESULT' "$work/first.out" || bad "first run: no report"
[ "$(grep -c 'KAVRO5 RESULT' "$dir/KAVRO5.TXT")" = 1 ] || bad "first run: not exactly one run in KAVRO5.TXT"
[ -z "$(find "$dir" -name 'K5I*.BMP')" ] || bad "first run: work images left"

# A program killed outright: the next start in the folder goes ahead.
(cd "$dir" && exec "$wine_run" "$prefix" "$exe" --run --quiet >/dev/null 2>&1) &
killed=$!
while kill -0 "$killed" 2>/dev/null && [ ! -e "$dir/K5I3.BMP" ]; do sleep 0.01; done
kill -KILL "$killed"
wait "$killed" 2>/dev/null
# The killed run left its images; wait for the next start's own, so that
# the interrupt reaches a program that is running its passes.
touch "$work/killed"
fresh() { [ -n "$(find "$dir" -name K5I3.BMP -newer "$work/killed")" ]; }
start_on_console "$dir" /dev/null "$work/third.err" --run --quiet
while kill -0 "$pid" 2>/dev/null && ! fresh; do sleep 0.01; done
if kill -0 "$pid" 2>/dev/null; then
  kill -INT "$pid"
  wait "$launcher"
  status=$?
  [ "$status" = 130 ] || bad "Ctrl-C did not end the start after a killed program with status 130 (status $status)"
else
  wait "$launcher"
  bad "the start after a killed program ended: status $?: $(errors "$work/third.err" | head -c 300)"
fi

[ "$fail" = 0 ] && echo "two_programs under Wine: ok"
exit "$fail"
