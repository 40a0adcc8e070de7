#!/usr/bin/env bash
# `cmake --install` of the build that made the program given as $1, into a
# temporary DESTDIR: the program, the desktop entry, the icon, the AppStream
# metadata and the manual page land where desktops, software centres and man
# look for them and pass their own validators; the manual page lists exactly
# the options that --help lists; the board's service unit passes systemd's.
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
metainfo="$root/share/metainfo/org.example.kavro5.metainfo.xml"
manpage="$work/kavro5.1"
check "the manual page is installed gzipped" 'gzip -dc "$root/share/man/man1/kavro5.1.gz" >"$manpage"'

check "the program is installed and runs" '"$root/bin/kavro5" --version | grep -q "^kavro5 "'
for key in 'Type=Application' 'Name=KAVRO5' 'Exec=kavro5 --folder "~/KAVRO5"' 'Icon=kavro5' 'Categories=System;'; do
  check "desktop entry has $key" 'grep -qxF "$key" "$desktop"'
done
check "desktop entry has a Japanese name" 'grep -qP "^Name\[ja\]=.*[^\x00-\x7F]" "$desktop"'
# Hints too: two main categories put the entry in the menu twice.
check "desktop entry validates without a remark: $(desktop-file-validate "$desktop" 2>&1)" \
  '[ -z "$(desktop-file-validate "$desktop" 2>&1)" ]'
check "the icon is an SVG document" \
  'python3 -c "import sys, xml.etree.ElementTree as E; sys.exit(E.parse(sys.argv[1]).getroot().tag != \"{http://www.w3.org/2000/svg}svg\")" "$icon"'

check "the manual page names the version" 'grep -q "kavro5 $("$bin" --version | cut -d" " -f2)" "$manpage"'
check "the manual page formats without warnings" \
  '[ -z "$(groff -man -Tutf8 -ww -z "$manpage" 2>&1)" ]'
check "the Debian documents are installed" \
  '[ -s "$root/share/doc/kavro5/copyright" ] && gzip -t "$root/share/doc/kavro5/changelog.gz"'

appstreamcli validate --no-net "$metainfo" >"$work/appstream" 2>&1; rc=$?
check "the AppStream metadata validates: $(cat "$work/appstream")" '[ $rc -eq 0 ]'
# What the validator lets pass but a software centre needs: the texts in both
# languages, a screenshot, the licences, a launchable entry that is installed.
python3 - "$metainfo" "$root/share/applications" "$("$bin" --version | cut -d" " -f2)" >"$work/metainfo_check" 2>&1 <<'PY'
import os, sys, xml.etree.ElementTree as E
root = E.parse(sys.argv[1]).getroot()
lang = "{http://www.w3.org/XML/1998/namespace}lang"
problems = []
for path in ("summary", "description/p"):
    langs = {e.get(lang, "en") for e in root.findall(path)}
    if not {"en", "ja"} <= langs:
        problems.append(f"{path} in {sorted(langs)}, not en and ja")
for path in ("metadata_license", "project_license", "screenshots/screenshot/image"):
    if not (root.findtext(path) or "").strip():
        problems.append(f"no {path}")
launchable = root.findtext("launchable[@type='desktop-id']")
if not launchable or not os.path.isfile(os.path.join(sys.argv[2], launchable)):
    problems.append(f"launchable {launchable} is not an installed desktop entry")
release = root.find("releases/release")
if release is None or release.get("version") != sys.argv[3]:
    problems.append("newest release is not the program's version")
print("; ".join(problems))
sys.exit(1 if problems else 0)
PY
rc=$?
check "the AppStream metadata is complete: $(cat "$work/metainfo_check")" '[ $rc -eq 0 ]'

# The board's unit. systemd-analyze wants the program it starts to exist, so
# the unit runs the installed board from DESTDIR; a build without the board
# installs no unit, and its template is checked with a stand-in program.
# systemd-analyze exits 0 on unknown keys and bad values: any output fails.
unit="$root/lib/systemd/system/kavro5-board.service"
if [ -e "$root/bin/kavro5-board" ]; then
  check "the board's unit is installed" '[ -f "$unit" ]'
  check "the board's manual page is installed" '[ -f "$root/share/man/man1/kavro5-board.1.gz" ]'
  check "the unit starts the board of the prefix" \
    'grep -qx "ExecStart=/usr/bin/kavro5-board --listen 127.0.0.1:8080 --db /var/lib/kavro5-board/board.sqlite --trust-proxy --base-path /board/" "$unit"'
  sed "s|^ExecStart=/usr/bin/kavro5-board|ExecStart=$root/bin/kavro5-board|" "$unit" >"$work/kavro5-board.service"
else
  check "no unit without the board" '[ ! -e "$unit" ]'
  printf '#!/bin/sh\n' >"$work/stand-in" && chmod +x "$work/stand-in"
  sed "s|@KAVRO5_BOARD_EXEC@|$work/stand-in|" "$(dirname "$0")/../../data/kavro5-board.service.in" \
    >"$work/kavro5-board.service"
fi
# The manual page it names is checked above and by the package check.
systemd-analyze verify --man=no "$work/kavro5-board.service" >"$work/verify" 2>&1; rc=$?
check "systemd-analyze verify passes on the board's unit: $(cat "$work/verify")" \
  '[ $rc -eq 0 ] && [ ! -s "$work/verify" ]'
for key in DynamicUser=yes StateDirectory=kavro5-board; do
  check "the board's unit has $key" 'grep -qx "$key" "$work/kavro5-board.service"'
done
# The options as --help lists them, and as the manual's OPTIONS section does.
"$bin" --help | grep '^  -' | cut -c1-17 | grep -oE -- '--?[A-Za-z][A-Za-z-]*' | sort >"$work/help_options"
awk '/^\.SH /{in_options = ($2 == "OPTIONS")} in_options && prev == ".TP" {print} {prev = $0}' "$manpage" |
  sed 's/\\-/-/g' | grep -oE -- '--?[A-Za-z][A-Za-z-]*' | sort >"$work/man_options"
check "--help lists options" '[ "$(wc -l <"$work/help_options")" -ge 8 ]'
check "the manual lists the options of --help: $(diff "$work/help_options" "$work/man_options" | tr '\n' ' ')" \
  'cmp -s "$work/help_options" "$work/man_options"'

echo "install check: $(( ($(date +%s%N) - start) / 1000000 )) ms"
exit $fail
