#!/usr/bin/env bash
# `cpack -G DEB` on the build that made the program given as $1, into a
# temporary folder: the package holds the installed files, depends on the
# package of every library the program links and on the data it reads, and
# lintian finds no error and no warning in it. Then `apt install` puts it on
# this machine, the program and its manual page work, and it is removed again.
set -u
bin="$(realpath "$1")"
build="$(dirname "$bin")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

start=$(date +%s%N)
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/log" 2>&1; rc=$?
check "cpack exits 0 (got $rc): $(tail -c 300 "$work/log")" '[ $rc -eq 0 ]'
deb=$(ls "$work"/kavro5_*.deb 2>/dev/null | head -1)
check "a .deb was made" '[ -n "$deb" ]'
[ -n "$deb" ] || exit 1

dpkg-deb -I "$deb" >"$work/info"
check "package name" 'grep -qx " Package: kavro5" "$work/info"'
check "section" 'grep -qx " Section: utils" "$work/info"'
check "maintainer" 'grep -q "^ Maintainer: ." "$work/info"'
depends=" $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | tr '\n' ' ')"
for p in libqt6core6 libqt6gui6 libqt6widgets6 libc6 fonts-ipafont-gothic fonts-ipafont-mincho pci.ids; do
  check "depends on $p (Depends:$depends)" '[[ "$depends" == *" $p "* ]]'
done
# Every library the program links comes from a package the .deb depends on.
ldd "$bin" >"$work/ldd"
while read -r lib; do
  path=$(awk -v l="$lib" '$1 == l {print $3}' "$work/ldd")
  # dpkg knows some libraries under /lib, others only by their real file.
  pkg=$(dpkg -S "$(readlink -f "$path")" "$path" 2>/dev/null | head -1)
  pkg=${pkg%%:*}
  check "$lib ($pkg) is a dependency" '[ -n "$pkg" ] && [[ "$depends" == *" $pkg "* ]]'
done < <(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
for f in ./usr/bin/kavro5 ./usr/share/applications/kavro5.desktop \
         ./usr/share/icons/hicolor/scalable/apps/kavro5.svg ./usr/share/man/man1/kavro5.1.gz \
         ./usr/share/metainfo/org.example.kavro5.metainfo.xml \
         ./usr/share/doc/kavro5/copyright ./usr/share/doc/kavro5/changelog.gz; do
  check "package holds $f" 'grep -qxF "$f" "$work/files"'
done
dpkg-deb -x "$deb" "$work/root"
check "the packaged program is stripped" '! readelf -S "$work/root/usr/bin/kavro5" | grep -qE "\.symtab|\.debug_info"'

# The board server gets a package of its own once it is built.
board_deb=$(ls "$work"/kavro5-board_*.deb 2>/dev/null | head -1)
if grep -q CPACK_DEBIAN_BOARD_PACKAGE_NAME "$build/CPackConfig.cmake"; then
  check "a kavro5-board .deb was made" '[ -n "$board_deb" ]'
fi
if [ -n "$board_deb" ]; then
  board_depends=" $(dpkg-deb -f "$board_deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | tr '\n' ' ')"
  check "kavro5-board depends on its SQLite driver (Depends:$board_depends)" \
    '[[ "$board_depends" == *" libqt6sql6-sqlite "* ]]'
  check "the board is not in the kavro5 package" '! grep -q kavro5-board "$work/files"'
  dpkg-deb -c "$board_deb" | awk '{print $6}' >"$work/board_files"
  for f in ./usr/bin/kavro5-board ./usr/lib/systemd/system/kavro5-board.service \
           ./usr/share/man/man1/kavro5-board.1.gz \
           ./usr/share/doc/kavro5-board/copyright ./usr/share/doc/kavro5-board/changelog.gz; do
    check "kavro5-board holds $f" 'grep -qxF "$f" "$work/board_files"'
  done
fi

# Informational tags are allowed; the note of the packaging says which remain.
lintian --fail-on error,warning "$deb" $board_deb >"$work/lintian" 2>&1; rc=$?
check "lintian passes (exit $rc): $(grep -v '^I: ' "$work/lintian" | tr '\n' ' ')" '[ $rc -eq 0 ]'
grep '^[EW]: ' "$work/lintian"
# ---- apt install on this machine, and remove again ---------------------------
# One check at a time on a machine (other build trees may run theirs), and a
# kavro5 installed by someone else is never touched. A marker says the package
# was installed by this check, so that a run killed half way is cleaned up by
# the next one.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo -n"; fi
check "root or password-less sudo for apt install" '$SUDO true'
[ $fail -eq 0 ] || exit 1
marker=/var/lib/kavro5-install-check
exec 9>/tmp/kavro5-install-check.lock
flock -w 1800 9 || { echo "FAIL: another install check holds /tmp/kavro5-install-check.lock"; exit 1; }
packages="kavro5${board_deb:+ kavro5-board}"
installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q ' installed$'; }
for p in kavro5 kavro5-board; do
  if installed "$p" && [ ! -e "$marker" ]; then
    echo "FAIL: $p is installed on this machine, not by this check; remove it to run the check"
    exit 1
  fi
done
apt_get() {
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 "$@"
}
remove() {
  # apt refuses the whole command for a name it does not know at all.
  local p present=()
  for p in kavro5 kavro5-board; do
    if dpkg-query -W "$p" >/dev/null 2>&1; then present+=("$p"); fi
  done
  [ ${#present[@]} -eq 0 ] || apt_get purge "${present[@]}" >>"$work/apt" 2>&1 || true
  ! installed kavro5 && ! installed kavro5-board && $SUDO rm -f "$marker"
}
trap 'remove; rm -rf "$work"' EXIT
$SUDO touch "$marker"
apt_get install "$deb" $board_deb >"$work/apt" 2>&1; rc=$?
check "apt install exits 0 (got $rc): $(tail -c 400 "$work/apt")" '[ $rc -eq 0 ]'
check "kavro5 --version runs from the package" \
  '[ "$(/usr/bin/kavro5 --version)" = "$("$bin" --version)" ]'
check "man kavro5 shows the manual page" 'man -P cat kavro5 2>/dev/null | grep -q "kavro5 - desktop benchmark"'
check "the desktop entry is installed" '[ -f /usr/share/applications/kavro5.desktop ]'
if [ -n "$board_deb" ]; then
  check "man kavro5-board shows the manual page" 'man -P cat kavro5-board 2>/dev/null | grep -q "kavro5-board - "'
  # With the real program and manual page in place, nothing is left out.
  systemd-analyze verify /usr/lib/systemd/system/kavro5-board.service >"$work/verify" 2>&1; rc=$?
  check "systemd-analyze verify passes on the installed unit: $(cat "$work/verify")" \
    '[ $rc -eq 0 ] && [ ! -s "$work/verify" ]'
  check "the board's service is not enabled on install" \
    '[ "$(systemctl is-enabled kavro5-board.service 2>/dev/null)" = disabled ]'
fi
remove
check "apt purge removes $packages" '! installed kavro5 && ! installed kavro5-board'
check "the program is gone" '[ ! -e /usr/bin/kavro5 ] && [ ! -e /usr/share/man/man1/kavro5.1.gz ]'

echo "package check: $(( ($(date +%s%N) - start) / 1000000 )) ms"
exit $fail
