#!/usr/bin/env bash
# One whole headless run with -C into a Japanese-named folder that does not exist
# yet, started from another folder, in the C locale with a time zone set. The
# folder is made and holds everything; the run stamp has no zone; --history reads
# it beside an older run whose stamp has one; and a real browser shows the HTML
# report's Japanese text right, also that of an older block written before the
# reports declared their character set.
set -u
bin="$(realpath "$1")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
crlf() { sed 's/$/\r/' | iconv -f UTF-8 -t CP932; }

folder="$work/結果/新しい"
mkdir -p "$work/elsewhere" "$work/seed"
crlf >"$work/seed/KAVRO5.TXT" <<'TXT'
[[[ KAVRO5 RESULT ]]]

   60.00 Sec.

 Pass Ⅰ  Pass Ⅱ  Pass Ⅲ  Pass Ⅳ  Pass Ⅴ (  FPS  )
   11.52    13.07     6.83     9.41    19.17 (  35.76)

(15/12/2026 08:05:16 UTC)

[SYSTEM INFORMATION]
# Current Dir  : /home/user/結果
------------------------------------------------------------

TXT
crlf >"$work/seed/KAVRO5.HTM" <<'HTM'
15/12/2026 08:05:16 UTC
<TABLE BORDER=1><TR><TD><TT><CENTER>Pass Ⅰ</CENTER></TT></TD></TR><TR><TD><TT># Current Dir  : /home/user/旧結果</TT></TD></TR></TABLE>

HTM
check "the folder does not exist yet" '[ ! -e "$work/結果" ]'
(cd "$work/elsewhere" && env LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=Asia/Tokyo \
   "$bin" -C "$folder" --run --quiet >"$work/out" 2>"$work/err"); rc=$?
check "run exits 0 (got $rc): $(head -c 300 "$work/err")" '[ $rc -eq 0 ]'
check "the folder was made and holds both reports" '[ -s "$folder/KAVRO5.TXT" ] && [ -s "$folder/KAVRO5.HTM" ]'
check "nothing is written where the program was started" '[ -z "$(ls -A "$work/elsewhere")" ]'
check "no work image is left" '[ -z "$(ls "$folder"/K5I*.BMP 2>/dev/null)" ]'
text=$(iconv -f CP932 -t UTF-8 "$folder/KAVRO5.TXT" | tr -d '\r')
check "the folder line shows the folder" 'grep -qxF "# Current Dir  : $folder" <<<"$text"'
stamp=$(grep -m1 '^(' <<<"$text")
# The C locale's long time would end in the zone, here JST.
check "the run stamp ends at the seconds: $stamp" '[[ "$stamp" =~ \ [0-9]{1,2}:[0-9]{2}:[0-9]{2}\)$ ]]'

# The report with an older run below it, as a later run leaves it (the copy of
# history is checked byte for byte by the report stage's own tests).
mkdir "$work/hist" && cat "$folder/KAVRO5.TXT" "$work/seed/KAVRO5.TXT" >"$work/hist/KAVRO5.TXT"
"$bin" -C "$work/hist" --history --json >"$work/hist.json" 2>"$work/hist.err"; rc=$?
check "--history -C exits 0 (got $rc)" '[ $rc -eq 0 ]'
check "--history reads stamps with and without a zone" 'python3 - "$work/hist.json" "${stamp:1:-1}" <<"PY"
import json, sys
runs = json.load(open(sys.argv[1]))["runs"]
stamps = [r["run_stamp"] for r in runs]
assert stamps == [sys.argv[2], "15/12/2026 08:05:16 UTC"], stamps
assert runs[1]["total"] == 60.0 and runs[0]["total"] is not None, runs
PY'
check "--history does not make a missing folder" \
  '! "$bin" -C "$work/none" --history 2>/dev/null && [ ! -e "$work/none" ]'

html="$folder/KAVRO5.HTM"
check "the HTML report starts with its character set" \
  '[ "$(head -n1 "$html" | tr -d "\r")" = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">" ]'

# In a real browser, outside a Japanese locale: the numerals and the folder read right.
browser=$(command -v chromium || command -v chromium-browser || true)
check "chromium is installed (scripts/deps.sh)" '[ -n "$browser" ]'
if [ -n "$browser" ]; then
  # A browser that gave no page at all (a start that failed or timed out on a
  # busy machine) is started again with a fresh profile, twice at most.
  dom() {
    local try out
    for try in 1 2 3; do
      out=$(env LC_ALL=C.UTF-8 LANG=C.UTF-8 timeout 120 "$browser" --headless --no-sandbox --disable-gpu \
        --disable-quic --no-first-run --disable-background-networking --disable-component-update \
        --disable-sync --user-data-dir="$work/profile-$2-$try" --dump-dom "file://$1" 2>/dev/null)
      [ -z "$out" ] || break
      echo "chromium gave no page (try $try)" >&2
    done
    printf '%s\n' "$out"
  }
  dom "$html" fresh >"$work/fresh.dom"
  check "the browser shows Pass Ⅰ to Ⅴ" 'grep -q "Pass Ⅰ" "$work/fresh.dom" && grep -q "Pass Ⅴ" "$work/fresh.dom"'
  check "the browser shows the Japanese folder name" 'grep -qF "# Current Dir  : $folder" "$work/fresh.dom"'
  # The new block above an older one, as the report stage copies it: the older
  # block has no declaration of its own and reads right under the new one's.
  cat "$html" "$work/seed/KAVRO5.HTM" >"$work/both.htm"
  dom "$work/both.htm" both >"$work/both.dom"
  check "the browser shows the older block's folder too" 'grep -qF "/home/user/旧結果" "$work/both.dom"'
fi
exit $fail
