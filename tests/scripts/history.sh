#!/usr/bin/env bash
# kavro5 --history on a damaged report: the table, the JSON read by a real JSON
# parser, the skipped-line count, a missing and an empty report, and the report
# left byte for byte as it was.
set -u
bin="$(realpath "$1")"
fixtures="$(cd "$(dirname "$0")/../fixtures/history" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
mkdir "$work/here" && cd "$work/here"

# No display at all: the command must not need one (no windows are made).
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$bin" "$@"; }

cp "$fixtures/damaged.txt" KAVRO5.TXT
nodisplay --history >"$work/table" 2>"$work/err"; rc=$?
check "table exits 0 (got $rc): $(head -c 300 "$work/err")" '[ $rc -eq 0 ]'
check "table has a heading and three rows" '[ "$(wc -l <"$work/table")" -eq 4 ]'
check "stderr says four lines were skipped" 'grep -q "^kavro5: 4 lines of KAVRO5.TXT" "$work/err"'
check "stderr is that one line" '[ "$(wc -l <"$work/err")" -eq 1 ]'

nodisplay --history --json >"$work/json" 2>"$work/err"; rc=$?
check "json exits 0 (got $rc)" '[ $rc -eq 0 ]'
check "json leaves stderr empty" '[ ! -s "$work/err" ]'
python3 - "$work/json" <<'PY' || { echo "FAIL: JSON content"; fail=1; }
import json, sys
with open(sys.argv[1], "rb") as f:
    doc = json.loads(f.read().decode("utf-8"))
assert doc["schema"] == 1 and doc["skipped_lines"] == 4, doc
runs = doc["runs"]
assert [r["total"] for r in runs] == [60, 75, 48], runs
assert [r["ratio"] for r in runs] == [1, 0.8, 1.25], runs
assert runs[0]["run_stamp"] == 'tab\there "quoted" \\ \x1b end', runs[0]["run_stamp"]
assert runs[2]["run_stamp"] == "2026年12月13日 8:00:00", runs[2]["run_stamp"]
assert [runs[1]["pass%d" % i] for i in range(1, 6)] == [14.4, 16.33, None, None, None]
assert runs[2]["fps"] is None and runs[0]["fps"] == 35.76
assert [r["clock"] for r in runs] == ["2.3945G", "2.3945G", "448.27M"]
PY

check "the report is unchanged" 'cmp -s KAVRO5.TXT "$fixtures/damaged.txt"'
check "nothing else was written" '[ "$(ls -A)" = "KAVRO5.TXT" ]'

: >KAVRO5.TXT
"$bin" --history >"$work/table" 2>"$work/err"; rc=$?
check "empty report exits 0 (got $rc)" '[ $rc -eq 0 ]'
check "empty report gives the heading only" '[ "$(wc -l <"$work/table")" -eq 1 ]'
check "empty report says nothing on stderr" '[ ! -s "$work/err" ]'

rm KAVRO5.TXT
"$bin" --history --json >"$work/out" 2>"$work/err"; rc=$?
check "missing report is status 1 (got $rc)" '[ $rc -eq 1 ]'
check "missing report gives one line naming the file" \
  '[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "KAVRO5.TXT" "$work/err"'
check "missing report prints nothing on stdout" '[ ! -s "$work/out" ]'
exit $fail
