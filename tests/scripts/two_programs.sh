#!/usr/bin/env bash
# One program per folder: a second headless run started in a folder where one
# is running stops at once with a line naming the folder and touches nothing;
# the first run completes with its own images. A program that was killed
# leaves no lock behind.
set -u
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
dir="$work/one folder"
mkdir "$dir"

(cd "$dir" && exec "$bin" --run --quiet >"$work/first.out" 2>"$work/first.err") &
first=$!
while kill -0 "$first" 2>/dev/null && [ ! -e "$dir/K5I5.BMP" ]; do sleep 0.01; done
before=$(cd "$dir" && ls)

start=$EPOCHREALTIME
(cd "$dir" && exec "$bin" --run --quiet >"$work/second.out" 2>"$work/second.err")
second=$?
took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
echo "second program: status $second after ${took} s: $(cat "$work/second.err")"
[ "$second" = 1 ] || bad "second program: status $second"
[ "$(wc -l <"$work/second.err")" = 1 ] || bad "second program: not one line on standard error"
grep -qF "$dir" "$work/second.err" || bad "second program: the message does not name the folder"
[ ! -s "$work/second.out" ] || bad "second program printed a report"
[ -e "$dir/K5I1.BMP" ] || bad "the first run's work images were erased"
after=$(cd "$dir" && ls)
for f in $before; do
  grep -qxF "$f" <<<"$after" || bad "$f vanished when the second program started"
done

wait "$first"
status=$?
[ "$status" = 0 ] || bad "first run: status $status: $(cat "$work/first.err")"
grep -q 'KAVRO5 RESULT' "$work/first.out" || bad "first run: no report"
[ "$(grep -c 'KAVRO5 RESULT' "$dir/KAVRO5.TXT")" = 1 ] || bad "first run: not exactly one run in KAVRO5.TXT"
[ -z "$(find "$dir" -name 'K5I*.BMP')" ] || bad "first run: work images left"

# A program killed outright: the next start in the folder goes ahead.
(cd "$dir" && exec "$bin" --run --quiet >/dev/null 2>&1) &
killed=$!
while kill -0 "$killed" 2>/dev/null && [ ! -e "$dir/K5I3.BMP" ]; do sleep 0.01; done
kill -KILL "$killed"
wait "$killed" 2>/dev/null
# The killed run left its images; wait for the next start's own, so that
# the interrupt reaches a program that is running its passes.
touch "$work/killed"
fresh() { [ -n "$(find "$dir" -name K5I3.BMP -newer "$work/killed")" ]; }
(cd "$dir" && exec "$bin" --run --quiet >/dev/null 2>"$work/third.err") &
third=$!
while kill -0 "$third" 2>/dev/null && ! fresh; do sleep 0.01; done
if kill -0 "$third" 2>/dev/null; then
  kill -INT "$third"
  wait "$third"
else
  wait "$third"
  bad "the start after a killed program ended: status $?: $(cat "$work/third.err")"
fi

[ "$fail" = 0 ] && echo "two_programs: ok"
exit "$fail"
