#!/usr/bin/env bash
# The installer as a user runs it, under Wine in a prefix of its own (with its
# own home folder, which the prefix's Documents may point to): a silent
# install, the files, the Start-menu entry and its working folder, the
# installed program's --version, then a silent uninstall that keeps the
# reports in Documents\KAVRO5.
#   installer.sh SETUP.EXE
set -u
if [ ! -f "$1" ]; then
  echo "FAIL: no installer at $1 (scripts/build-windows.sh makes it)"
  exit 1
fi
setup=$(realpath "$1")
work=$(mktemp -d)
export HOME="$work/home" WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all LC_ALL=ja_JP.UTF-8 \
  WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$HOME"
fail=0 checks=0
check() {
  checks=$((checks + 1))
  if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi
}
wineboot -i >/dev/null 2>&1
win_path() { winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
profile=$(win_path '%USERPROFILE%')
programs="$(win_path '%LOCALAPPDATA%')/Programs/KAVRO5"
menu="$(win_path '%APPDATA%')/Microsoft/Windows/Start Menu/Programs/KAVRO5"
documents="$profile/Documents/KAVRO5"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KAVRO5'

wine "$setup" /S; rc=$?
wineserver -w
check "silent install exits 0 (got $rc)" '[ $rc -eq 0 ]'
for f in kavro5.exe README.txt LICENSE.txt uninstall.exe; do
  check "installed $f" '[ -f "$programs/$f" ]'
done
check "Start-menu entry" '[ -f "$menu/KAVRO5.lnk" ]'
check "uninstall entry in the Start menu" '[ -f "$menu/Uninstall KAVRO5.lnk" ]'
check "working folder made" '[ -d "$documents" ]'
check "listed among installed programs" 'wine reg query "$uninstall_key" /v DisplayName 2>/dev/null | grep -q KAVRO5'
# The shortcut's target and working folder, read from the link file itself.
read_link() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C
if flags & 0x01: pos += 2 + struct.unpack_from("<H", data, pos)[0]   # target ID list
target = ""
if flags & 0x02:                                                      # link info: local path
    size, header = struct.unpack_from("<II", data, pos)
    base = struct.unpack_from("<I", data, pos + 16)[0]
    target = data[pos + base:data.index(b"\0", pos + base)].decode("latin-1")
    pos += size
strings = {}
for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "workdir"), (0x20, "args"), (0x40, "icon")):
    if flags & bit:
        n = struct.unpack_from("<H", data, pos)[0]
        pos += 2
        width = 2 if flags & 0x80 else 1
        strings[name] = data[pos:pos + n * width].decode("utf-16-le" if width == 2 else "latin-1")
        pos += n * width
print(target)
print(strings.get("workdir", ""))
PY
}
if [ -f "$menu/KAVRO5.lnk" ]; then
  { read -r target; read -r workdir; } < <(read_link "$menu/KAVRO5.lnk")
  check "entry starts the installed program (got $target)" \
    '[ "$(winepath -u "$target" 2>/dev/null)" = "$programs/kavro5.exe" ]'
  check "entry works in Documents\\KAVRO5 (got $workdir)" \
    '[ "$(winepath -u "$workdir" 2>/dev/null)" = "$documents" ]'
fi
wine "$programs/kavro5.exe" --version >"$work/version" 2>/dev/null; rc=$?
check "installed program answers --version (status $rc)" '[ $rc -eq 0 ] && grep -q "^kavro5 " "$work/version"'

# A user's reports, as a run leaves them.
printf 'KAVRO5 report\r\n' >"$documents/KAVRO5.TXT"
printf '<html></html>\r\n' >"$documents/KAVRO5.HTM"
wine "$programs/uninstall.exe" /S; rc=$?
wineserver -w  # the uninstaller finishes from a copy of itself
check "silent uninstall exits 0 (got $rc)" '[ $rc -eq 0 ]'
check "program folder removed" '[ ! -e "$programs" ]'
check "Start-menu folder removed" '[ ! -e "$menu" ]'
check "no longer listed" '! wine reg query "$uninstall_key" >/dev/null 2>&1'
check "reports kept" '[ -f "$documents/KAVRO5.TXT" ] && [ -f "$documents/KAVRO5.HTM" ]'
echo "installer: $checks checks, $([ $fail -eq 0 ] && echo "all passed" || echo "some failed")"
exit $fail
