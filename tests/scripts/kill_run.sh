#!/usr/bin/env bash
# Killed at any moment: a headless run is killed with SIGKILL at moments spread
# over the whole run, the report stage included. After each kill every line of
# the earlier runs must still be in the report or in its backup, and the next
# start must erase the work images and then complete, or stop with the clear
# leftover-backup message.
set -u
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
say() { echo "$*"; }
bad() { echo "FAIL: $*"; fail=1; }

# Two earlier runs, each with a long device list, so that copying them as
# history takes long enough for a kill to land inside the report stage.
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
  "Pass III|[ -e K5I380.BMP ]"
  "Pass IV|[ -e K5I700.BMP ]"
  "text report stage|[ -e 'KAVRO5\$.TXT' ]"
  "HTML report stage|[ -e 'KAVRO5\$.HTM' ]"
  "erasing the work images|[ -e KAVRO5.HTM ] && [ ! -e 'KAVRO5\$.HTM' ] && [ ! -e K5I1.BMP ]"
)
kills=0
for moment in "${moments[@]}"; do
  label=${moment%%|*}
  trigger=${moment#*|}
  dir="$work/run"
  rm -rf "$dir" && cp -r "$work/seed" "$dir" && cd "$dir"
  "$bin" --run --quiet >/dev/null 2>"$work/err1" &
  pid=$!
  if wait_for "$pid" "$trigger"; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    kills=$((kills + 1))
  else
    wait "$pid"
    say "note: the run ended before '$label' could be caught"
  fi
  left=$(ls K5I*.BMP 2>/dev/null | wc -l)
  check_history "$dir" || bad "history lost after a kill at '$label'"

  # The next start: INIT erases what the killed run left; the run then
  # completes or stops at the leftover backup with a clear message.
  "$bin" --run --quiet >/dev/null 2>"$work/err2"
  rc=$?
  if [ $rc -ne 0 ] && ! grep -q 'KAVRO5\$\.\(TXT\|HTM\)' "$work/err2"; then
    bad "after '$label' the next run failed without the leftover message: $(head -c 300 "$work/err2")"
  fi
  [ "$(wc -l <"$work/err2")" -le 1 ] || bad "after '$label' the next run printed more than one error line"
  remaining=$(ls K5I*.BMP 2>/dev/null | wc -l)
  [ "$remaining" -eq 0 ] || bad "after '$label' $remaining work images are still there"
  check_history "$dir" || bad "history lost by the run after a kill at '$label'"
  say "killed at '$label': $left work images left, next run status $rc$([ $rc -ne 0 ] && echo ": $(cut -c1-80 "$work/err2")")"
  cd "$work"
done
say "$kills kills"
[ $kills -ge 5 ] || bad "only $kills of ${#moments[@]} moments were caught"
exit $fail
