#!/usr/bin/env bash
# kavro5.exe as a user meets it under Wine on an in-memory X server: options,
# and one whole headless run printing JSON in a folder that holds an earlier
# run's reports (a fixture), which it keeps below its own.
#   headless_run.sh KAVRO5.EXE WINEPREFIX
set -u
exe=$(realpath "$1")
prefix=$2
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../../scripts/wine-run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
# Wine's own X connection note at the server's end is not the program's.
errors() { grep -v -e '^X connection to' -e '^$' "$1"; }
# The display is the caller's (scripts/test-windows.sh gives all Wine tests one).
k5() { "$wine_run" "$prefix" "$exe" "$@"; }

# Wine's font set draws other glyph shapes than the Linux build's: the square
# counts of Passes III and IV are pinned for the IPA fonts under Wine 8.0.
PASS3_SQUARES="${PASS3_SQUARES:-739 1127 1097 932 4405 2266}"
PASS4_SQUARES="${PASS4_SQUARES:-2266}"

"$wine_run" "$prefix" "$exe" --version >"$work/version"; check "--version exits 0" '[ $? -eq 0 ]'
check "--version names the program" 'grep -q "^kavro5 " "$work/version"'
"$wine_run" "$prefix" "$exe" --bogus >/dev/null 2>"$work/usage"; rc=$?
check "unknown option is status 2 (got $rc)" '[ $rc -eq 2 ]'
check "unknown option is named" 'grep -q -- "--bogus" "$work/usage"'

mkdir "$work/run" && cd "$work/run"
touch K5I5.BMP K5I2001.BMP
fixtures="$here/../../fixtures/reports"
cp "$fixtures/one_run.txt" KAVRO5.TXT && cp "$fixtures/one_run.htm" KAVRO5.HTM
start=$(date +%s)
k5 --run --json >"$work/json" 2>"$work/err"; rc=$?
echo "headless run under Wine: $(( $(date +%s) - start )) s, status $rc"
check "run exits 0 (got $rc): $(head -c 300 "$work/err")" '[ $rc -eq 0 ]'
check "stderr is empty: $(errors "$work/err" | head -c 300)" '[ -z "$(errors "$work/err")" ]'
check "no work image is left" '[ -z "$(ls K5I*.BMP 2>/dev/null | grep -v K5I2001.BMP)" ]'
check "K5I2001.BMP is not ours to erase" '[ -f K5I2001.BMP ]'
check "the JSON is UTF-8 with the passes' figures and the Windows version: $(head -c 300 "$work/json")" \
  'python3 - "$work/json" <<"PY"
import json, re, sys
run = json.loads(open(sys.argv[1], "rb").read().decode("utf-8"))
assert all(float(v) > 0 for v in run["readouts"].values()), run["readouts"]
assert any(re.match(r"^#  .* Version [0-9]", line) for line in run["sysinfo"]), run["sysinfo"]
PY'
check "the report is written" '[ -s KAVRO5.TXT ] && [ -s KAVRO5.HTM ]'
check "the text report is CP932 with CR LF" 'grep -q $'"'"'\r$'"'"' KAVRO5.TXT && iconv -f CP932 -t UTF-8 KAVRO5.TXT >/dev/null'
check "the text report holds both runs" '[ "$(grep -c "^\[\[\[ KAVRO5 RESULT \]\]\]" KAVRO5.TXT)" -eq 2 ]'
for f in TXT HTM; do
  check "the earlier run stays below the new one in KAVRO5.$f, byte for byte" \
    'tail -c "$(stat -c %s "$fixtures/one_run.${f,,}")" KAVRO5.$f | cmp -s - "$fixtures/one_run.${f,,}"'
done
"$wine_run" "$prefix" "$exe" --history >"$work/history" 2>&1; rc=$?
check "--history exits 0 (got $rc)" '[ $rc -eq 0 ]'
check "--history has a heading and two rows: $(head -c 300 "$work/history")" '[ "$(wc -l <"$work/history")" -eq 3 ]'
check "--history shows the earlier run's total" 'grep -q "153.15" "$work/history"'
squares=$(python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); print(" ".join(map(str, r["squares"]["pass3"])), "/", r["squares"]["pass4"])' "$work/json")
echo "squares under Wine: $squares"
if [ -n "$PASS3_SQUARES" ]; then
  check "Pass III squares $squares, pinned $PASS3_SQUARES / $PASS4_SQUARES" \
    '[ "$squares" = "$PASS3_SQUARES / $PASS4_SQUARES" ]'
fi
cd "$work"
exit $fail
