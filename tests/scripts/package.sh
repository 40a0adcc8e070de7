#!/usr/bin/env bash
# `cpack -G DEB` on the build that made the program given as $1, into a
# temporary folder: the package holds the installed files, depends on the
# package of every library the program links and on the data it reads, and
# lintian finds no error and no warning in it. With --install, instead of
# lintian: apt installs it in a throwaway root, the program and its manual page
# work there, and purging it leaves the root as it was.
#   package.sh KAVRO5 [--install]
set -u
. "$(dirname "$0")/../../scripts/package-root.sh"
bin="$(realpath "$1")"
mode=checks
[ "${2:-}" = --install ] && mode=install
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

# The root CI makes ahead is for these names.
depends_names=$(for d in "$deb" ${board_deb:-}; do dpkg-deb -f "$d" Depends; done |
  tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep . | sort -u | tr '\n' ' ')
if [ "$mode" = checks ]; then
  listed=$(depends_key "${ahead_depends[@]}" | tr , '\n')
  needed=$(depends_key $depends_names | tr , '\n')
  check "the packages' dependencies are the ones the root made ahead is for (ahead_depends in scripts/package-root.sh): not listed: $(
    comm -23 <(echo "$needed") <(echo "$listed") | tr '\n' ' '); listed but not needed: $(
    comm -13 <(echo "$needed") <(echo "$listed") | tr '\n' ' ')" '[ "$needed" = "$listed" ]'
fi

# Informational tags are allowed; the note of the packaging says which remain.
if [ "$mode" = checks ]; then
  lintian --fail-on error,warning "$deb" $board_deb >"$work/lintian" 2>&1; rc=$?
  check "lintian passes (exit $rc): $(grep -v '^I: ' "$work/lintian" | tr '\n' ' ')" '[ $rc -eq 0 ]'
  grep '^[EW]: ' "$work/lintian"
fi
[ "$mode" = install ] || { echo "package check: $(( ($(date +%s%N) - start) / 1000000 )) ms"; exit $fail; }

# ---- install and purge in a throwaway root -------------------------------------
# apt installs them in a throwaway root (scripts/package-root.sh), the
# program and its manual page work there, and purge must take back every file
# they brought.
skip() { echo "SKIPPED: install and purge in a throwaway root: $*"; exit 77; }
[ $fail -eq 0 ] || exit 1

# Run inside the root, after the packages were put in /tmp: prints FAIL lines.
cat >"$work/in-root.sh" <<'SH'
set -u
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
bad() { echo "FAIL: $*"; }
debs=$(ls /tmp/kavro5*.deb)
# Every file of the root but those apt, dpkg and the logs keep for themselves.
files() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \) -prune \
    -o -print | sort
}
files >/tmp/before
apt-get install -y -q --no-install-recommends $debs >/tmp/apt.log 2>&1 ||
  { bad "apt install exits $?: $(tail -c 600 /tmp/apt.log)"; exit 0; }
[ "$(/usr/bin/kavro5 --version)" = "$1" ] || bad "kavro5 --version from the package: $(/usr/bin/kavro5 --version 2>&1)"
man -P cat kavro5 2>/dev/null | grep -q "kavro5 - desktop benchmark" || bad "man kavro5 does not show the manual page"
[ -f /usr/share/applications/kavro5.desktop ] || bad "the desktop entry is not installed"
if [ -e /usr/bin/kavro5-board ]; then
  man -P cat kavro5-board 2>/dev/null | grep -q "kavro5-board - " || bad "man kavro5-board does not show the manual page"
  out=$(systemd-analyze verify /usr/lib/systemd/system/kavro5-board.service 2>&1) || bad "systemd-analyze verify fails: $out"
  [ -z "$out" ] || bad "systemd-analyze verify on the installed unit: $out"
  state=$(systemctl is-enabled kavro5-board.service 2>&1)
  [ "$state" = disabled ] || bad "the board's service is $state on install, not disabled"
fi
apt-get purge -y -q kavro5 $( [ -e /usr/bin/kavro5-board ] && echo kavro5-board) >>/tmp/apt.log 2>&1 ||
  bad "apt purge exits $?: $(tail -c 600 /tmp/apt.log)"
dpkg-query -W -f='${Package} ${Status}\n' kavro5 kavro5-board 2>/dev/null | grep -v ' not-installed$' |
  sed 's/^/FAIL: still known to dpkg after purge: /'
files >/tmp/after
changed=$(comm -3 /tmp/before /tmp/after | tr -d '\t')
[ -z "$changed" ] || bad "install and purge did not leave the root as it was: $(echo $changed | head -c 600)"
echo "in-root checks done"
SH

root_start=$(date +%s)
kept_root $depends_names; rc=$?
[ $rc -eq 77 ] && skip "$root_why"
check "the root to install in: $root_why" '[ $rc -eq 0 ]'
[ $rc -eq 0 ] || exit 1
root="$work/throwaway"
mkdir "$root"
tar -C "$root" --numeric-owner -xpf "$root_tarball"
cp "$deb" ${board_deb:-} "$work/in-root.sh" "$root/tmp/"
# Its own mount namespace: /dev and /proc in the root vanish with it.
unshare --mount --propagation private bash -c '
  mount --rbind /dev "$1/dev" && mount -t proc proc "$1/proc" && chroot "$1" bash /tmp/in-root.sh "$2"' \
  - "$root" "$("$bin" --version)" >"$work/in-root.out" 2>&1
check "the checks ran in the root: $(tail -c 300 "$work/in-root.out" 2>/dev/null)" 'grep -qx "in-root checks done" "$work/in-root.out"'
grep '^FAIL: ' "$work/in-root.out" && fail=1
echo "install and purge in a throwaway root: $(( $(date +%s) - root_start )) s"
echo "package check: $(( ($(date +%s%N) - start) / 1000000 )) ms"
exit $fail
