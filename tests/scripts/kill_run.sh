#!/usr/bin/env bash
# Killed in the middle: a headless run is killed with SIGKILL once during
# Pass I and once in the report stage (the report stage's own moments are
# killed one by one in the report tests). After each kill every line of the
# earlier runs must still be in the report or in its backup, and the next
# start must erase the killed run's work images.
set -u
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Two earlier runs, each with a long device list, so that copying them as
# history takes long enough for a poll to land inside the report stage.
python3 - "$work/seed" <<'PY'
import os, sys
os.makedirs(sys.argv[1])
def run(n):
    lines = ["[[[ KAVRO5 RESULT ]]]", "", "   %d.00 Sec." % (100 + n), ""]
    lines += ["UNKNOWN---: earlier run %d device %06d" % (n, i) for i in range(60000)]
    lines += ["-" * 60, ""]
    return lines
for name in ("KAVRO5.TXT", "KAVRO5.HTM"):
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        for line in run(2) + run(1):
            f.write(line.encode("ascii") + b"\r\n")
PY

# Every earlier line is in the report or in its backup (as a whole line).
check_history() {
  python3 - "$1" "$work/seed" <<'PY'
import os, sys
folder, seed = sys.argv[1], sys.argv[2]
for name, backup in (("KAVRO5.TXT", "KAVRO5$.TXT"), ("KAVRO5.HTM", "KAVRO5$.HTM")):
    earlier = [l for l in open(os.path.join(seed, name), "rb").read().split(b"\r\n") if l]
    have = set()
    for f in (name, backup):
        p = os.path.join(folder, f)
        if os.path.exists(p):
            have.update(open(p, "rb").read().split(b"\r\n"))
    missing = [l for l in earlier if l not in have]
    if missing:
        print("%s: %d earlier lines lost, first %r" % (name, len(missing), missing[0]))
        sys.exit(1)
PY
}

# Waits until the trigger holds or the program ends; returns 1 if it ended first.
wait_for() {
  local pid=$1 trigger=$2
  while kill -0 "$pid" 2>/dev/null; do
    if eval "$trigger"; then return 0; fi
    sleep 0.002
  done
  return 1
}

moments=(
  "Pass I|[ -e K5I150.BMP ]"
  "text report stage|[ -e 'KAVRO5\$.TXT' ]"
)
for moment in "${moments[@]}"; do
  label=${moment%%|*}
  trigger=${moment#*|}
  dir="$work/run"
  rm -rf "$dir" && cp -r "$work/seed" "$dir" && cd "$dir"
  # A trigger that already holds would kill the program at its start.
  if eval "$trigger"; then bad "'$label' holds before the run starts"; continue; fi
  "$bin" --run --quiet >/dev/null 2>"$work/err1" &
  pid=$!
  if wait_for "$pid" "$trigger"; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  else
    wait "$pid"
    bad "the run ended before '$label' could be caught: $(head -c 300 "$work/err1")"
    cd "$work"
    continue
  fi
  left=$(ls K5I*.BMP 2>/dev/null | wc -l)
  [ "$left" -gt 3 ] || bad "a kill at '$label' left only $left work images"
  check_history "$dir" || bad "history lost after a kill at '$label'"

  # The next start erases what the killed run left. A folder in the place of
  # work image 3 stops the new run at its third capture, so that only the
  # start's erasing can have removed images 4 and up. A kill in the report
  # stage may leave a backup beside its report: START then stops before Pass I
  # and says so, after the start has erased the images all the same.
  rm -f K5I3.BMP && mkdir K5I3.BMP
  "$bin" --run --quiet >/dev/null 2>"$work/err2"; rc=$?
  [ $rc -eq 1 ] && grep -qE 'K5I3\.BMP|KAVRO5\$\.(TXT|HTM)' "$work/err2" ||
    bad "after '$label' the next run did not stop at K5I3.BMP (status $rc): $(head -c 300 "$work/err2")"
  remaining=$(find . -maxdepth 1 -name 'K5I*.BMP' -type f | wc -l)
  [ "$remaining" -eq 0 ] || bad "after '$label' $remaining work images are still there"
  check_history "$dir" || bad "history lost by the start after a kill at '$label'"
  echo "killed at '$label': $left work images left, the next start erased them"
  cd "$work"
done
exit $fail
