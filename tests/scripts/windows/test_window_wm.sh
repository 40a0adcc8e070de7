#!/usr/bin/env bash
# The test window's client area under a window manager: Wine lets the manager
# frame its windows (managed mode, for this one test program only), and the
# window tests run again there, a tall caption and a thick frame included.
#   test_window_wm.sh KAVRO5_WIN_TESTS.EXE WINEPREFIX
set -u
exe=$(realpath "$1")
prefix=$2
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../../scripts/wine-run.sh"
if ! command -v evilwm >/dev/null; then
  echo "SKIPPED: no window manager here (scripts/deps-windows.sh installs evilwm)"
  exit 0
fi
work=$(mktemp -d)
wm_pid=""
cleanup() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The display is the caller's (scripts/test-windows.sh gives all Wine tests one);
# the manager lives on it for this test only.
evilwm -fn fixed >"$work/wm.log" 2>&1 &
wm_pid=$!
for _ in $(seq 1 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "FAIL: the window manager did not start"; cat "$work/wm.log"; exit 1
fi

# A copy under a name of its own, so that managed mode reaches no other program of the prefix.
cp "$exe" "$work/kavro5_wm_tests.exe"
WINEPREFIX=$(realpath -m "$prefix") WINEDEBUG=-all wine reg add \
  'HKCU\Software\Wine\AppDefaults\kavro5_wm_tests.exe\X11 Driver' /v Managed /t REG_SZ /d Y /f >/dev/null 2>&1
"$wine_run" "$prefix" "$work/kavro5_wm_tests.exe" --gtest_filter='TestWindow.*:BoardWindow.Design*:MainWindow.ReadoutsTakeJapaneseTextAndStandWhereDesigned'
