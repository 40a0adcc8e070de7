#!/usr/bin/env bash
# The machine-readable results of whole runs: the JSON parses with a real
# parser, agrees with the text report and with the passes' own counts, and an
# uncached run adds its one line to the system information and changes no other.
set -u
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
"$bin" --run --json >plain.json 2>err.txt || { echo "FAIL: --run --json: $(head -c 300 err.txt)"; fail=1; }
"$bin" --run --json --uncached >uncached.json 2>err.txt || { echo "FAIL: --uncached: $(head -c 300 err.txt)"; fail=1; }
python3 - <<'PY' || fail=1
import json, re, sys
bad = []
plain, uncached = (json.load(open(f, encoding="utf-8")) for f in ("plain.json", "uncached.json"))
# The newest run stands first in the report: the uncached one, then the plain one.
report = open("KAVRO5.TXT", "rb").read().decode("cp932")
blocks = report.split("[[[ KAVRO5 RESULT ]]]\r\n")[1:]
if len(blocks) != 2:
    bad.append("the report holds %d runs, not 2" % len(blocks))
for run, block in zip((uncached, plain), blocks):
    lines = block.split("\r\n")
    values = lines[4]
    r = run["readouts"]
    want = "".join("%8s " % r["TIME%d" % i] for i in range(1, 5)) + "%8s (%7s)" % (r["TIME5"], r["FPS"])
    if values != want:
        bad.append("value row %r, JSON %r" % (values, want))
    if lines[1].strip() != r["TIMEALL"] + " Sec.":
        bad.append("total %r, JSON %r" % (lines[1], r["TIMEALL"]))
    if "(" + run["run_stamp"] + ")" not in lines:
        bad.append("run stamp %r not in the report" % run["run_stamp"])
    if any(float(r[k]) <= 0 for k in r):
        bad.append("a read-out is not filled: %r" % r)
    if any(run["seconds"][k] <= 0 for k in run["seconds"]):
        bad.append("a pass has no seconds: %r" % run["seconds"])
    # 280 + 78 captures, one per 50 squares begun in Pass III, two per ten squares in Pass IV.
    n = run["squares"]["pass4"]
    images = 358 + sum((s + 49) // 50 for s in run["squares"]["pass3"]) + (n + 9) // 10 + (n + 4) // 10
    if run["images"] != images:
        bad.append("%d images, the passes' counts give %d" % (run["images"], images))
    if run["squares"]["pass3"][-1] != n:
        bad.append("Pass IV drew %d squares, Pass III's last text gave %d" % (n, run["squares"]["pass3"][-1]))
    if run["bytes_written"] != images * 874854:
        bad.append("bytes written %d for %d images" % (run["bytes_written"], images))
    info = [l for l in block.split("[SYSTEM INFORMATION]\r\n")[1].split("\r\n" + "-" * 60)[0].split("\r\n")]
    if info != run["sysinfo"]:
        bad.append("sysinfo differs from the report's block")
if plain["uncached"] or not uncached["uncached"]:
    bad.append("uncached flags %r %r" % (plain["uncached"], uncached["uncached"]))
cache = "# Disk Cache   : bypassed"
if cache in plain["sysinfo"] or cache not in uncached["sysinfo"]:
    bad.append("the disk-cache line is not where it belongs")
strip = lambda lines: [re.sub(r":[0-9.]+[MG]Hz\)$", ")", l) for l in lines if l != cache]
if strip(plain["sysinfo"]) != strip(uncached["sysinfo"]):
    bad.append("uncached changed other lines: %r / %r" % (plain["sysinfo"], uncached["sysinfo"]))
for b in bad:
    print("FAIL:", b)
print("json run: %d images, %.2f s, uncached %.2f s" % (plain["images"], sum(plain["seconds"][k] for k in ("pass1", "pass2", "pass3", "pass4", "pass5")), sum(uncached["seconds"][k] for k in ("pass1", "pass2", "pass3", "pass4", "pass5"))))
sys.exit(1 if bad else 0)
PY
exit $fail
