#!/usr/bin/env bash
# Interrupted runs: SIGINT, SIGTERM and SIGHUP a few seconds into a headless run
# erase the run's work images, leave the reports alone, print one line and end
# with status 128 + the signal.
set -u
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

for case in "INT 130" "TERM 143" "HUP 129"; do
  read -r sig status <<<"$case"
  dir="$work/$sig"
  mkdir "$dir"
  printf 'earlier run\r\n' >"$dir/KAVRO5.TXT"
  (cd "$dir" && exec "$bin" --run --quiet >"$work/$sig.out" 2>"$work/$sig.err") &
  pid=$!
  # Some images into Pass I: the signal lands in the middle of a timed pass.
  while kill -0 "$pid" 2>/dev/null && [ ! -e "$dir/K5I20.BMP" ]; do sleep 0.01; done
  kill -s "$sig" "$pid"
  wait "$pid"
  got=$?
  left=$(find "$dir" -name 'K5I*.BMP' | wc -l)
  echo "SIG$sig: status $got, $left work images left"
  [ "$got" = "$status" ] || bad "SIG$sig: status $got, expected $status"
  [ "$left" = 0 ] || bad "SIG$sig: $left work images left behind"
  [ "$(cat "$work/$sig.err")" = "kavro5: interrupted" ] || bad "SIG$sig: standard error was: $(cat "$work/$sig.err")"
  [ ! -s "$work/$sig.out" ] || bad "SIG$sig: a report was printed"
  [ "$(cat "$dir/KAVRO5.TXT")" = $'earlier run\r' ] || bad "SIG$sig: the report changed"
  [ ! -e "$dir/KAVRO5\$.TXT" ] || bad "SIG$sig: a backup appeared"
done

[ "$fail" = 0 ] && echo "signal_run: ok"
exit "$fail"
