#!/usr/bin/env bash
# `kavro5 --post` against a real board on a free 127.0.0.1 port: the newest run
# of KAVRO5.TXT is posted under --name and its address printed; the address comes
# from the argument, else KAVRO5_BOARD_URL; failures are one line and status 1.
set -u
kavro5="$(realpath "$KAVRO5_BIN")"
board_bin="$(realpath "$KAVRO5_BOARD_BIN")"
fixtures="$(realpath "$(dirname "$0")/../fixtures/history")"
work=$(mktemp -d)
board_pid=""
trap '[ -n "$board_pid" ] && kill "$board_pid" 2>/dev/null; rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; else echo "ok: $1"; fi; }

"$board_bin" --listen 127.0.0.1:0 --db "$work/board.sqlite" >"$work/board.out" 2>"$work/board.err" &
board_pid=$!
# Up to 2 min: a sanitizer build on a busy machine starts slowly.
for _ in $(seq 1200); do
  grep -q listening "$work/board.out" && break
  kill -0 "$board_pid" 2>/dev/null || break
  sleep 0.1
done
url=$(sed -n 's/.*listening on \(http:[^ ]*\)$/\1/p' "$work/board.out")
check "the board started ($url)" '[ -n "$url" ]'

mkdir "$work/run" && cd "$work/run"
cp "$fixtures/three_runs.txt" KAVRO5.TXT

out=$(KAVRO5_BOARD_URL="$url" "$kavro5" --post --name "ラボ <1>" 2>"$work/err"); rc=$?
check "posted through KAVRO5_BOARD_URL (rc $rc: $(cat "$work/err"))" '[ $rc -eq 0 ]'
check "printed the post's address ($out)" '[[ "$out" =~ ^${url}posts/[0-9]+$ ]]'
page=$(curl -s "$out")
check "the post shows the name, escaped" '[[ "$page" == *"ラボ &lt;1&gt;"* ]]'
check "the newest run (60 s) was posted" '[[ "$(curl -s "${url}api/runs")" == *"\"total\": 60,"* ]]'

out=$(KAVRO5_BOARD_URL="http://127.0.0.1:1/" "$kavro5" --post "$url" 2>"$work/err"); rc=$?
check "the argument wins over the environment (rc $rc)" '[ $rc -eq 0 ] && [[ "$out" == ${url}posts/* ]]'

cases=(
  "no report here|rm -f KAVRO5.TXT|$url"
  "a report without a run|printf 'junk\r\n' > KAVRO5.TXT|$url"
  "a refused run|iconv -f UTF-8 -t CP932 <<<'[[[ KAVRO5 RESULT ]]]' > KAVRO5.TXT|$url"
  "nobody answers|cp $fixtures/three_runs.txt KAVRO5.TXT|http://127.0.0.1:1/"
  "not an address|cp $fixtures/three_runs.txt KAVRO5.TXT|ftp:/nothing"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what setup address <<<"$c"
  eval "$setup"
  "$kavro5" --post "$address" >"$work/out" 2>"$work/err"; rc=$?
  check "$what: status 1, one line on stderr, nothing on stdout (rc $rc: $(cat "$work/err"))" \
        '[ $rc -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out" ]'
done
exit $fail
