#!/usr/bin/env bash
# Ctrl-C under Wine, as signal_run.sh checks it for Linux: a few images into a
# headless run, the console's Ctrl-C (Wine turns SIGINT into CTRL_C_EVENT)
# erases the run's work images, leaves the reports alone, prints one line and
# ends with status 130.
#   signal_run.sh KAVRO5.EXE WINEPREFIX
set -u
exe=$(realpath "$1")
prefix=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../../scripts/wine-run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
# Wine's own X connection note at the server's end is not the program's.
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

dir="$work/run"
mkdir "$dir"
printf 'earlier run\r\n' >"$dir/KAVRO5.TXT"
start_on_console "$dir" "$work/out" "$work/err" --run --quiet
# Some images into Pass I: the event lands in the middle of a timed pass.
while kill -0 "$pid" 2>/dev/null && [ ! -e "$dir/K5I20.BMP" ]; do sleep 0.01; done
kill -INT "$pid"
wait "$launcher"
got=$?
left=$(find "$dir" -name 'K5I*.BMP' | wc -l)
echo "Ctrl-C: status $got, $left work images left"
[ "$got" = 130 ] || bad "status $got, expected 130: $(errors "$work/err" | head -c 300)"
[ "$left" = 0 ] || bad "$left work images left behind"
[ "$(errors "$work/err" | tr -d '\r')" = "kavro5: interrupted" ] || bad "standard error was: $(errors "$work/err")"
[ ! -s "$work/out" ] || bad "a report was printed"
[ "$(cat "$dir/KAVRO5.TXT")" = $'earlier run\r' ] || bad "the report changed"
[ ! -e "$dir/KAVRO5\$.TXT" ] || bad "a backup appeared"

[ "$fail" = 0 ] && echo "signal_run under Wine: ok"
exit "$fail"
