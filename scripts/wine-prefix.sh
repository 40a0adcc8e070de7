#!/usr/bin/env bash
# Makes the Wine prefix of a Windows build folder, once: a fresh prefix costs
# about 700 MB and a quarter of a minute, so tests share it.
#   scripts/wine-prefix.sh PREFIX
set -euo pipefail
prefix=$(realpath -m "$1")
if [ -f "$prefix/.kavro5-ready" ]; then exit 0; fi
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all LC_ALL=ja_JP.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
wineboot -i >/dev/null 2>&1 || true
reg() { wine reg add "$@" /f >/dev/null 2>&1; }
# A crash must end the process, not open a dialog that waits forever.
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
# Without a window manager unmanaged windows close at once instead of after 2 s.
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
# The Japanese font names the program asks for, drawn with the IPA fonts.
subst='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
reg "$subst" /v 'ＭＳ Ｐゴシック' /t REG_SZ /d 'IPAPGothic'
reg "$subst" /v 'ＭＳ ゴシック' /t REG_SZ /d 'IPAGothic'
reg "$subst" /v 'ＭＳ 明朝' /t REG_SZ /d 'IPAMincho'
wineserver -w
touch "$prefix/.kavro5-ready"
