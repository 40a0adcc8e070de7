#!/usr/bin/env bash
# Two whole headless runs in one folder whose name holds spaces, Japanese text
# and an emoji that CP932 cannot hold. Before the first run the folder holds
# leftovers: a link to another file planted under a work image's name (the
# start removes the link only), a stale work image, K5I2001.BMP (not ours) and
# a dangling link under the HTML report's name (replaced, creating nothing
# where it points). The first run prints JSON, the second run is uncached and
# prints its text report. The JSON parses with a real parser and agrees with
# the text report and with the passes' own counts; the printed report is the
# one written; the uncached run adds its one line to the system information
# and changes no other.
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
touch K5I5.BMP K5I2001.BMP

start=$(date +%s)
"$bin" --run --json >"$work/plain.json" 2>"$work/err"; rc=$?
echo "first run (JSON): $(( $(date +%s) - start )) s, status $rc"
check "JSON run exits 0 (got $rc): $(head -c 300 "$work/err")" '[ $rc -eq 0 ]'
check "JSON run leaves stderr empty" '[ ! -s "$work/err" ]'
check "the linked file is untouched" '[ "$(cat "$work/victim")" = "not a work image" ]'
check "the report link created nothing" '[ ! -e "$work/created.htm" ] && [ ! -L KAVRO5.HTM ]'
check "K5I2001.BMP is not ours to erase" '[ -f K5I2001.BMP ]'

start=$(date +%s)
"$bin" --run --uncached >"$work/out" 2>"$work/err"; rc=$?
echo "second run (uncached, text): $(( $(date +%s) - start )) s, status $rc"
check "uncached run exits 0 (got $rc): $(head -c 300 "$work/err")" '[ $rc -eq 0 ]'
check "uncached run leaves stderr empty" '[ ! -s "$work/err" ]'
check "no work image is left" '[ -z "$(ls K5I*.BMP 2>/dev/null | grep -v K5I2001.BMP)" ]'
check "K5I2001.BMP is still there" '[ -f K5I2001.BMP ]'
check "no CR in the printed report" '! grep -q $'"'"'\r'"'"' "$work/out"'
check "the report is printed" 'grep -q "^\[\[\[ KAVRO5 RESULT \]\]\]$" "$work/out"'
check "the report names the passes" 'grep -q "Pass Ⅰ  Pass Ⅱ" "$work/out"'
check "both reports are written" '[ -s KAVRO5.TXT ] && [ -s KAVRO5.HTM ]'
check "no backup is left" '[ ! -e "KAVRO5\$.TXT" ] && [ ! -e "KAVRO5\$.HTM" ]'
expected="# Current Dir  : $work/結果 フォルダ ?"
check "printed report names the folder" 'grep -qxF "$expected" "$work/out"'
check "text report names the folder in CP932" \
  'iconv -f CP932 -t UTF-8 KAVRO5.TXT | tr -d "\r" | grep -qxF "$expected"'

python3 - "$work/plain.json" "$work/out" <<'PY' || fail=1
import json, re, sys
bad = []
plain = json.load(open(sys.argv[1], encoding="utf-8"))
printed = open(sys.argv[2], encoding="utf-8").read()
# The newest run stands first in the report: the uncached one, then the JSON one.
report = open("KAVRO5.TXT", "rb").read().decode("cp932")
blocks = report.split("[[[ KAVRO5 RESULT ]]]\r\n")[1:]
if len(blocks) != 2:
    print("FAIL: the report holds %d runs, not 2" % len(blocks))
    sys.exit(1)
if printed != ("[[[ KAVRO5 RESULT ]]]\r\n" + blocks[0]).replace("\r\n", "\n"):
    bad.append("the printed report is not the newest run of KAVRO5.TXT")
lines = blocks[1].split("\r\n")
r = plain["readouts"]
want = "".join("%8s " % r["TIME%d" % i] for i in range(1, 5)) + "%8s (%7s)" % (r["TIME5"], r["FPS"])
if lines[4] != want:
    bad.append("value row %r, JSON %r" % (lines[4], want))
if lines[1].strip() != r["TIMEALL"] + " Sec.":
    bad.append("total %r, JSON %r" % (lines[1], r["TIMEALL"]))
if "(" + plain["run_stamp"] + ")" not in lines:
    bad.append("run stamp %r not in the report" % plain["run_stamp"])
if any(float(r[k]) <= 0 for k in r):
    bad.append("a read-out is not filled: %r" % r)
if any(plain["seconds"][k] <= 0 for k in plain["seconds"]):
    bad.append("a pass has no seconds: %r" % plain["seconds"])
# 280 + 78 captures, one per 50 squares begun in Pass III, two per ten squares in Pass IV.
n = plain["squares"]["pass4"]
images = 358 + sum((s + 49) // 50 for s in plain["squares"]["pass3"]) + (n + 9) // 10 + (n + 4) // 10
if plain["images"] != images:
    bad.append("%d images, the passes' counts give %d" % (plain["images"], images))
if plain["squares"]["pass3"][-1] != n:
    bad.append("Pass IV drew %d squares, Pass III's last text gave %d" % (n, plain["squares"]["pass3"][-1]))
if plain["bytes_written"] != images * 874854:
    bad.append("bytes written %d for %d images" % (plain["bytes_written"], images))
sysinfo = lambda block: block.split("[SYSTEM INFORMATION]\r\n")[1].split("\r\n" + "-" * 60)[0].split("\r\n")
if sysinfo(blocks[1]) != plain["sysinfo"]:
    bad.append("sysinfo differs from the report's block")
if plain["uncached"]:
    bad.append("the first run says it was uncached")
cache = "# Disk Cache   : bypassed"
uncached = sysinfo(blocks[0])
if cache in plain["sysinfo"] or cache not in uncached:
    bad.append("the disk-cache line is not where it belongs")
strip = lambda lines: [re.sub(r":[0-9.]+[MG]Hz\)$", ")", l) for l in lines if l != cache]
if strip(plain["sysinfo"]) != strip(uncached):
    bad.append("uncached changed other lines: %r / %r" % (plain["sysinfo"], uncached))
for b in bad:
    print("FAIL:", b)
print("json run: %d images, %.2f s" % (plain["images"], sum(plain["seconds"][k] for k in ("pass1", "pass2", "pass3", "pass4", "pass5"))))
sys.exit(1 if bad else 0)
PY
exit $fail
