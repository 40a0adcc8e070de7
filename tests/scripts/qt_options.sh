#!/usr/bin/env bash
# The options every Qt program takes reach Qt and are no usage error: on an
# in-memory X server the main window comes up with -platform, -style, -reverse
# and -display given; a misspelt one is still refused, without a display.
set -u
bin="$(realpath "$1")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

cat >"$work/start.sh" <<'SH'
set -u
"$1" -platform xcb -style Fusion -reverse -display "$DISPLAY" -C "$2/folder" 2>"$2/err" &
pid=$!
for _ in $(seq 1200); do  # up to 2 min on a busy machine
  if xwininfo -root -tree 2>/dev/null | grep -q '"KAVRO Version 5.00'; then echo up >"$2/up"; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid"
SH
# An X server that xvfb-run reported ready but that refused the program's
# connection (seen once on a machine busy making a throwaway root) is the test
# machine's fault, not the program's: such a start is tried again, twice at most.
for attempt in 1 2 3; do
  env -u QT_QPA_PLATFORM "$(dirname "$0")/../../scripts/xvfb-run.sh" bash "$work/start.sh" "$bin" "$work"
  [ ! -f "$work/up" ] && grep -q "could not connect to display" "$work/err" || break
  echo "the X server refused the connection (try $attempt); starting another"
done
check "the main window came up with Qt's options: $(head -c 300 "$work/err")" '[ -f "$work/up" ]'
check "no usage error was printed" '! grep -q "unknown option\|unexpected argument" "$work/err"'

env -u DISPLAY -u WAYLAND_DISPLAY "$bin" -platfrom xcb >/dev/null 2>"$work/err2"; rc=$?
check "a misspelt Qt option is a usage error (status $rc)" '[ $rc -eq 2 ] && grep -q "unknown option" "$work/err2"'
exit $fail
