#!/usr/bin/env bash
# The desktop entry as the desktop meets it: it validates, and started the way
# an applications menu starts it (dex, on an in-memory X server, with a fresh
# home folder) the program works in ~/KAVRO5, which it makes, and clears old
# work images there rather than in the home folder itself.
set -u
bin="$(realpath "$1")"
entry="$(cd "$(dirname "$0")/../../data" && pwd)/kavro5.desktop"
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

check "desktop-file-validate accepts the entry: $(desktop-file-validate "$entry" 2>&1 | grep -v hint)" \
  'desktop-file-validate "$entry" >/dev/null 2>&1'

home="$work/home"
mkdir -p "$home" "$work/bin"
ln -s "$bin" "$work/bin/kavro5"  # the entry runs "kavro5" from PATH
echo "not a work image of this program" >"$home/K5I1.BMP"

# dex --wait stays the parent of the program, so its process is found by id.
cat >"$work/launch.sh" <<'SH'
set -u
dex --wait "$1" >"$2/dex.out" 2>&1 &
dex_pid=$!
for _ in $(seq 1200); do  # up to 2 min on a busy machine
  pid=$(pgrep -P "$dex_pid" | head -n1)
  # Up once the main window is on the display (INIT has run by then).
  if [ -n "$pid" ] && xwininfo -root -tree 2>/dev/null | grep -q '"KAVRO Version 5.00'; then
    echo "$pid" >"$2/pid"; readlink "/proc/$pid/cwd" >"$2/cwd"; break
  fi
  pid=""
  sleep 0.1
done
[ -n "${pid:-}" ] && kill "$pid"
wait "$dex_pid"
SH
HOME="$home" PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb \
  "$(dirname "$0")/../../scripts/xvfb-run.sh" bash "$work/launch.sh" "$entry" "$work"
check "the program was started: $(cat "$work/dex.out" 2>/dev/null)" '[ -s "$work/pid" ]'
check "it works in ~/KAVRO5" '[ "$(cat "$work/cwd" 2>/dev/null)" = "$home/KAVRO5" ]'
check "it made ~/KAVRO5" '[ -d "$home/KAVRO5" ]'
check "the home folder's own files are left alone" '[ -f "$home/K5I1.BMP" ]'
check "nothing else lands in the home folder" \
  '[ "$(cd "$home" && ls -A | grep -v "^\.")" = "$(printf "K5I1.BMP\nKAVRO5")" ]'
exit $fail
