#!/usr/bin/env bash
# `cmake --install` of the build that made the program given as $1, into a
# temporary DESTDIR: the program, the desktop entry, the icon and the manual
# page land where desktops and man look for them, and the manual page lists
# exactly the options that --help lists.
set -u
bin="$(realpath "$1")"
build="$(dirname "$bin")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

start=$(date +%s%N)
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/log" 2>&1; rc=$?
check "cmake --install exits 0 (got $rc): $(tail -c 300 "$work/log")" '[ $rc -eq 0 ]'
root="$work/root/usr"
desktop="$root/share/applications/kavro5.desktop"
icon="$root/share/icons/hicolor/scalable/apps/kavro5.svg"
manpage="$root/share/man/man1/kavro5.1"

check "the program is installed and runs" '"$root/bin/kavro5" --version | grep -q "^kavro5 "'
for key in 'Type=Application' 'Name=KAVRO5' 'Exec=kavro5 --folder "~/KAVRO5"' 'Icon=kavro5' 'Categories=System;Utility;'; do
  check "desktop entry has $key" 'grep -qxF "$key" "$desktop"'
done
check "desktop entry has a Japanese name" 'grep -qP "^Name\[ja\]=.*[^\x00-\x7F]" "$desktop"'
if command -v desktop-file-validate >/dev/null; then
  check "desktop entry validates" 'desktop-file-validate "$desktop"'
fi
check "the icon is an SVG document" \
  'python3 -c "import sys, xml.etree.ElementTree as E; sys.exit(E.parse(sys.argv[1]).getroot().tag != \"{http://www.w3.org/2000/svg}svg\")" "$icon"'

check "the manual page names the version" 'grep -q "kavro5 $("$bin" --version | cut -d" " -f2)" "$manpage"'
if command -v groff >/dev/null; then
  check "the manual page formats without warnings" \
    '[ -z "$(groff -man -Tutf8 -ww -z "$manpage" 2>&1)" ]'
fi
# The options as --help lists them, and as the manual's OPTIONS section does.
"$bin" --help | grep '^  -' | cut -c1-17 | grep -oE -- '--?[A-Za-z][A-Za-z-]*' | sort >"$work/help_options"
awk '/^\.SH /{in_options = ($2 == "OPTIONS")} in_options && prev == ".TP" {print} {prev = $0}' "$manpage" |
  sed 's/\\-/-/g' | grep -oE -- '--?[A-Za-z][A-Za-z-]*' | sort >"$work/man_options"
check "--help lists options" '[ "$(wc -l <"$work/help_options")" -ge 8 ]'
check "the manual lists the options of --help: $(diff "$work/help_options" "$work/man_options" | tr '\n' ' ')" \
  'cmp -s "$work/help_options" "$work/man_options"'

echo "install check: $(( ($(date +%s%N) - start) / 1000000 )) ms"
exit $fail
