#!/usr/bin/env bash
# Makes the Wine prefix of a Windows build folder, once: a fresh prefix costs
# about 700 MB and a quarter of a minute, so tests share it. A start that
# fails (a busy machine can make wineboot or the first `wine reg` give up) is
# made again from nothing, twice at most; then the reason is printed.
#   scripts/wine-prefix.sh PREFIX
set -euo pipefail
prefix=$(realpath -m "$1")
if [ -f "$prefix/.kavro5-ready" ]; then exit 0; fi
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all LC_ALL=ja_JP.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
log=$(mktemp)
trap 'rm -f "$log"' EXIT

reg() { wine reg add "$@" /f >>"$log" 2>&1; }
make_prefix() {
  mkdir -p "$prefix"
  # wineboot's own status says little: the registry it leaves is what counts.
  wineboot -i >>"$log" 2>&1 || true
  # A crash must end the process, not open a dialog that waits forever.
  reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 || return 1
  # Without a window manager unmanaged windows close at once instead of after 2 s.
  reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N || return 1
  # The Japanese font names the program asks for, drawn with the IPA fonts.
  local subst='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
  reg "$subst" /v 'ＭＳ Ｐゴシック' /t REG_SZ /d 'IPAPGothic' || return 1
  reg "$subst" /v 'ＭＳ ゴシック' /t REG_SZ /d 'IPAGothic' || return 1
  reg "$subst" /v 'ＭＳ 明朝' /t REG_SZ /d 'IPAMincho' || return 1
  wineserver -w
  grep -q IPAMincho "$prefix/system.reg"
}

for try in 1 2 3; do
  if make_prefix; then
    touch "$prefix/.kavro5-ready"
    exit 0
  fi
  echo "wine-prefix.sh: making $prefix failed (try $try): $(tail -c 300 "$log")" >&2
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
  : >"$log"
done
echo "FAIL: Wine could not make the prefix $prefix" >&2
exit 1
