#!/usr/bin/env bash
# Does the progress line cost anything? Runs `kavro5 --run --runs N --json`
# with standard error on a terminal (progress drawn) and with --quiet, and
# prints the median seconds of each pass side by side.
# Usage: bench/progress_cost.sh [path/to/kavro5] [runs per side, default 3]
set -euo pipefail
bin=$(realpath "${1:-build/kavro5}")
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# `script` gives the program a terminal for standard error; JSON goes to a file.
script -qec "$bin --run --runs $runs --json > $work/progress.json" /dev/null > "$work/tty.log"
"$bin" --run --runs "$runs" --json --quiet > "$work/quiet.json" 2>/dev/null
python3 - "$work/progress.json" "$work/quiet.json" "$work/tty.log" <<'PY'
import json, sys
p, q = (json.load(open(f))["summary"] for f in sys.argv[1:3])
drawn = open(sys.argv[3], "rb").read().count(b"\r")
print("progress updates drawn: %d" % drawn)
print("%-7s %12s %12s %8s" % ("", "progress", "--quiet", "diff"))
for k in ("pass1", "pass2", "pass3", "pass4", "pass5", "total"):
    a, b = p[k]["median"], q[k]["median"]
    print("%-7s %11.3fs %11.3fs %+7.1f%%" % (k, a, b, (a - b) / b * 100 if b else 0))
PY
