#!/usr/bin/env bash
# A window manager's liveness check (_NET_WM_PING) is answered during a run,
# within a second, and nothing else is handled until the run ends: the title
# bar's close button pressed during Pass Ⅰ brings the close question only once
# the report is written. One whole run on an in-memory X server.
set -u
bin="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
python=/usr/bin/python3
for tool in xdotool xwininfo; do
  command -v $tool >/dev/null || { echo "SKIPPED: $tool is missing (scripts/deps.sh test)"; exit 77; }
done
$python -c "import Xlib" 2>/dev/null || { echo "SKIPPED: python3-xlib is missing (scripts/deps.sh test)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

cat >"$work/run.sh" <<'SH'
set -u
bin=$1 work=$2 here=$3 python=$4
"$bin" -platform xcb -C "$work/folder" 2>"$work/err" &
pid=$!
xdotool search --sync --name "^KAVRO Version 5.00" >/dev/null
main=$(xdotool search --name "^KAVRO Version 5.00" | head -1)
xdotool windowfocus --sync "$main" key space  # START has the focus
# Ten pings a second apart from the start of Pass I; after the first, the main
# window is asked to close.
"$python" "$here/../support/x11_ping.py" "KAVRO5 - Pass" 10 1 1 "KAVRO Version 5.00" >"$work/pings"
echo $? >"$work/pings.status"
# The question while the run goes on would be a handled event.
xwininfo -root -tree | grep -c '"確認"' >"$work/asked_during_run"
for _ in $(seq 3000); do  # the whole run, up to 5 min on a busy machine
  [ -f "$work/folder/KAVRO5.TXT" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
question=$(xdotool search --sync --name "^確認$" | head -1)
[ -n "$question" ] && echo asked >"$work/asked_after_run"
xdotool windowfocus --sync "$question" key Escape  # No: nothing is opened
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null
wait "$pid"
echo $? >"$work/status"
SH
env -u QT_QPA_PLATFORM "$here/../../scripts/xvfb-run.sh" \
  timeout 600 bash "$work/run.sh" "$bin" "$work" "$here" "$python"
cat "$work/pings" 2>/dev/null
check "every ping was answered within a second" '[ "$(cat "$work/pings.status" 2>/dev/null)" = 0 ]'
check "the pings came during the passes" \
  '[ "$(grep -c " KAVRO5 - Pass " "$work/pings" 2>/dev/null)" -ge 8 ]'
check "the run wrote its report" '[ -f "$work/folder/KAVRO5.TXT" ]'
check "no question during the run" '[ "$(cat "$work/asked_during_run" 2>/dev/null)" = 0 ]'
check "the close waited for the run, then asked" '[ -f "$work/asked_after_run" ]'
check "the program ended by the close, status 0 ($(cat "$work/status" 2>/dev/null))" \
  '[ "$(cat "$work/status" 2>/dev/null)" = 0 ]'
check "nothing on standard error: $(head -c 300 "$work/err")" '! grep -v "XDG_RUNTIME_DIR" "$work/err" | grep -q .'
check "no work image left" '! ls "$work/folder" | grep -q "^K5I"'
exit $fail
