#!/usr/bin/env bash
# `cpack -G DEB` on the build that made the program given as $1, into a
# temporary folder: the package holds the installed files and depends on the
# package of every library the program links and on the data it reads.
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
         ./usr/share/icons/hicolor/scalable/apps/kavro5.svg ./usr/share/man/man1/kavro5.1; do
  check "package holds $f" 'grep -qxF "$f" "$work/files"'
done
echo "package check: $(( ($(date +%s%N) - start) / 1000000 )) ms"
exit $fail
