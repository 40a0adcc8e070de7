#!/usr/bin/env bash
# One whole headless run in a folder whose name holds spaces, Japanese text and
# an emoji that CP932 cannot hold, with a link to another file planted under a
# work image's name (a leftover to the new start, which removes the link only):
# the run completes, both reports are written there, the folder line shows "?"
# for the emoji, and the file the link pointed at is untouched. A dangling link
# under the HTML report's name is replaced, and creates nothing where it points.
set -u
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

folder="$work/結果 フォルダ 😀"
mkdir "$folder" && cd "$folder"
echo "not a work image" >"$work/victim"
ln -s "$work/victim" K5I1.BMP
ln -s "$work/created.htm" KAVRO5.HTM
"$bin" --run >"$work/out" 2>"$work/err"; rc=$?
check "run exits 0 (got $rc): $(head -c 300 "$work/err")" '[ $rc -eq 0 ]'
check "stderr is empty" '[ ! -s "$work/err" ]'
check "both reports are written" '[ -s KAVRO5.TXT ] && [ -s KAVRO5.HTM ]'
check "no work image is left" '[ -z "$(ls K5I*.BMP 2>/dev/null)" ]'
check "the linked file is untouched" '[ "$(cat "$work/victim")" = "not a work image" ]'
check "the report link created nothing" '[ ! -e "$work/created.htm" ] && [ ! -L KAVRO5.HTM ]'
expected="# Current Dir  : $work/結果 フォルダ ?"
check "printed report names the folder" 'grep -qxF "$expected" "$work/out"'
check "text report names the folder in CP932" \
  'iconv -f CP932 -t UTF-8 KAVRO5.TXT | tr -d "\r" | grep -qxF "$expected"'
exit $fail
