#!/usr/bin/env bash
# The desktop program on a real Wayland compositor (sway, headless), at the
# desktop scales 1 and 2: it starts; a run started from the keyboard completes;
# the windows have their designed client sizes (the test window in the
# screen's own pixels); the test window is the main window's transient and the
# main window asks for no more than its designed size; the Display Mode line is
# the output's own mode; and the test window's buffers, the pixels each picture
# copies to the screen, are as large at scale 2 as at scale 1. Two whole runs.
set -u
bin="$(realpath "$1")"
for tool in sway swaymsg wtype; do
  command -v $tool >/dev/null || { echo "SKIPPED: $tool is missing (scripts/deps.sh test)"; exit 77; }
done
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
ls "$plugins"/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "SKIPPED: Qt's Wayland platform is missing (qt6-wayland, scripts/deps.sh)"; exit 77; }
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

# sway refuses to start as root: there it runs as nobody, in a runtime folder
# of its own that root's program and tools may enter.
as_compositor=()
if [ "$(id -u)" -eq 0 ]; then
  as_compositor=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

# One run at a scale: the program's sizes and what it asked of the compositor.
run_at_scale() {
  local scale=$1 dir="$work/scale$1"
  mkdir -p "$dir/runtime" "$dir/folder"
  [ ${#as_compositor[@]} -gt 0 ] && chown 65534:65534 "$dir/runtime"
  chmod 700 "$dir/runtime"
  cat >"$dir/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x800 scale $scale
# Floating, as on a stacking desktop: a tiling layout stretches every window.
for_window [app_id="kavro5"] floating enable
CONF
  XDG_RUNTIME_DIR="$dir/runtime" HOME="$dir/runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman "${as_compositor[@]}" sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
  pids+=($!)
  local sway=$!
  for _ in $(seq 100); do
    ls "$dir/runtime"/wayland-* >/dev/null 2>&1 && ls "$dir/runtime"/sway-ipc.* >/dev/null 2>&1 && break
    kill -0 $sway 2>/dev/null || break
    sleep 0.1
  done
  if ! ls "$dir/runtime"/sway-ipc.* >/dev/null 2>&1; then
    echo "SKIPPED: sway did not start here: $(tail -c 300 "$dir/sway.log")"
    exit 77
  fi
  export XDG_RUNTIME_DIR="$dir/runtime"
  export WAYLAND_DISPLAY=$(basename "$(ls "$dir/runtime"/wayland-* | grep -v lock | head -1)")
  export SWAYSOCK=$(ls "$dir/runtime"/sway-ipc.* | head -1)
  # The protocol's requests that tell sizes, parents and buffers, nothing else.
  env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 "$bin" -C "$dir/folder" >/dev/null \
    2> >(grep --line-buffered -E "set_parent|set_max_size|create_buffer|get_toplevel|kavro5:|rror" >"$dir/protocol") &
  local program=$!
  pids+=($program)
  tree() { swaymsg -t get_tree 2>/dev/null; }
  windows() {  # title, then client width x height, one line a window of the program
    tree | /usr/bin/python3 -c '
import json, sys
def walk(n):
    if n.get("app_id") == "kavro5":
        r = n["window_rect"]
        print("%s\t%dx%d" % (n.get("name"), r["width"], r["height"]))
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))'
  }
  for _ in $(seq 1200); do windows | grep -q "^KAVRO Version" && break; sleep 0.1; done
  windows >"$dir/idle"
  sleep 1
  wtype -s 1000 -k space -s 500  # START has the focus
  for _ in $(seq 600); do windows | grep -q "^KAVRO5 - Pass" && break; sleep 0.1; done
  windows >"$dir/running"
  for _ in $(seq 3000); do [ -f "$dir/folder/KAVRO5.TXT" ] && break; sleep 0.1; done
  sleep 1
  kill $program 2>/dev/null
  wait $program 2>/dev/null
  kill $sway 2>/dev/null
  wait $sway 2>/dev/null
  unset XDG_RUNTIME_DIR WAYLAND_DISPLAY SWAYSOCK
}

run_at_scale 1
run_at_scale 2

for scale in 1 2; do
  dir="$work/scale$scale"
  echo "scale $scale: idle: $(tr '\t\n' ' ;' <"$dir/idle") running: $(tr '\t\n' ' ;' <"$dir/running")"
  check "scale $scale: the main window came up, 537 x 282" 'grep -q "^KAVRO Version.*	537x282$" "$dir/idle"'
  check "scale $scale: a run started from the keyboard" 'grep -q "^KAVRO5 - Pass" "$dir/running"'
  check "scale $scale: the run completed" '[ -f "$dir/folder/KAVRO5.TXT" ] && ! ls "$dir/folder" | grep -q "^K5I"'
  check "scale $scale: the Display Mode line is the output's own mode" \
    'iconv -f CP932 -t UTF-8 "$dir/folder/KAVRO5.TXT" | grep -q "^# Display Mode : 1280,800 Pixels"'
  check "scale $scale: the test window is the main window's transient" 'grep -q "xdg_toplevel@.*set_parent(xdg_toplevel@" "$dir/protocol"'
  check "scale $scale: the main window asks for no more than its size" 'grep -q "set_max_size(537, 282)" "$dir/protocol"'
  # (the program is ended by SIGTERM, which it reports as an interruption)
  check "scale $scale: no error: $(grep -E "kavro5:|rror" "$dir/protocol" | grep -v interrupted | head -3)" \
    '! grep -E "kavro5:|rror" "$dir/protocol" | grep -qv "kavro5: interrupted"'
done
check "the test window is 532 x 513 at scale 1" 'grep -q "^KAVRO5 - Pass.*	532x513$" "$work/scale1/running"'
check "the test window is 266 x 257 at scale 2 (532 x 514 screen pixels)" \
  'grep -q "^KAVRO5 - Pass.*	266x257$" "$work/scale2/running"'
# The test window's buffers: the pixels each of its pictures brings to the screen.
buffers() { grep -oE "create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, 53[23], 51[34]," "$1" | tr -d , | awk '{print $5"x"$6}' | sort -u; }
echo "test window buffers: scale 1: $(buffers "$work/scale1/protocol" | tr '\n' ' ') scale 2: $(buffers "$work/scale2/protocol" | tr '\n' ' ')"
check "the test window's buffers hold the canvas pixel for pixel at both scales" \
  '[ -n "$(buffers "$work/scale1/protocol")" ] && [ -n "$(buffers "$work/scale2/protocol")" ]'
check "no test window buffer of four times the pixels at scale 2" \
  '! grep -qE "create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, 106[4-6], 102[6-8]," "$work/scale2/protocol"'
exit $fail
