#!/usr/bin/env bash
# kavro5.exe --post under Wine against a real kavro5-board (the Linux build's)
# on a free 127.0.0.1 port: the same options, messages and status as the Linux
# program. Skipped (77) when no board program is at hand.
#   post.sh KAVRO5.EXE WINEPREFIX   (KAVRO5_BOARD_BIN: the board program)
set -u
exe=$(realpath "$1")
prefix=$2
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../../scripts/wine-run.sh"
fixtures="$here/../../fixtures/history"
board_bin=${KAVRO5_BOARD_BIN:-}
if [ -z "$board_bin" ] || [ ! -x "$board_bin" ]; then
  echo "SKIP: no kavro5-board to post to (KAVRO5_BOARD_BIN; build the Linux tree first)"
  exit 77
fi
work=$(mktemp -d)
board_pid=""
trap '[ -n "$board_pid" ] && kill "$board_pid" 2>/dev/null; rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; else echo "ok: $1"; fi; }
# Wine's own notes (X connection, fixme lines) are not the program's.
errors() { grep -v -e '^X connection to' -e '^$' -e 'fixme:' "$1"; }
k5() { "$wine_run" "$prefix" "$exe" "$@"; }

"$board_bin" --listen 127.0.0.1:0 --db "$work/board.sqlite" >"$work/board.out" 2>"$work/board.err" &
board_pid=$!
for _ in $(seq 100); do grep -q listening "$work/board.out" && break; sleep 0.1; done
url=$(sed -n 's/.*listening on \(http:[^ ]*\)$/\1/p' "$work/board.out")
check "the board started ($url)" '[ -n "$url" ]'

mkdir "$work/run" && cd "$work/run"
cp "$fixtures/three_runs.txt" KAVRO5.TXT
key="wine-key-0001"
out=$(KAVRO5_DELETE_KEY="$key" KAVRO5_BOARD_URL="$url" k5 --post --name "ラボ <1>" --comment "一行目
二行目" --delete-key 2>"$work/err"); rc=$?
# The address, then where the run stands.
standing=${out#*$'\n'}; standing=${standing%$'\r'}
out=${out%%$'\n'*}; out=${out%$'\r'}
check "posted through KAVRO5_BOARD_URL (rc $rc: $(errors "$work/err"))" '[ $rc -eq 0 ]'
check "printed the post's address ($out)" '[[ "$out" =~ ^${url}posts/[0-9]+$ ]]'
check "printed where the run stands ($standing)" '[[ "$standing" == "全 "*" 位、上位 "*" %。"* ]]'
json=$(curl -s "${url}api/runs/${out##*/}")
check "name, comment and the newest run arrived" \
      '[[ "$json" == *"\"name\": \"ラボ <1>\""* && "$json" == *"一行目\\n二行目"* && "$json" == *"\"total\": 60,"* ]]'
check "the computer's name and folder are hidden" '[[ "$json" == *"# Computer Name: (hidden)"* && "$json" != *"ベンチ機"* ]]'
check "the key is not shown" '! grep -q "$key" "$work/err" && [[ "$out" != *"$key"* ]]'
status=$(curl -s -o /dev/null -w '%{http_code}' --data-urlencode "delete_key=$key" "${url}posts/${out##*/}/delete")
check "the key deletes the post ($status)" '[ "$status" = 200 ]'

out=$(k5 --post "$url" --show-private 2>"$work/err"); rc=$?
out=${out%%$'\n'*}; out=${out%$'\r'}
check "--show-private posts both values (rc $rc)" \
      '[ $rc -eq 0 ] && [[ "$(curl -s "${url}api/runs/${out##*/}")" == *"ベンチ機"* ]]'

cases=(
  "no report here|rm -f KAVRO5.TXT|$url"
  "a refused run|iconv -f UTF-8 -t CP932 <<<'[[[ KAVRO5 RESULT ]]]' > KAVRO5.TXT|$url"
  "nobody answers|cp $fixtures/three_runs.txt KAVRO5.TXT|http://127.0.0.1:1/"
  "not an address|cp $fixtures/three_runs.txt KAVRO5.TXT|ftp:/nothing"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what setup address <<<"$c"
  eval "$setup"
  k5 --post "$address" >"$work/out" 2>"$work/err"; rc=$?
  check "$what: status 1, one line on stderr, nothing on stdout (rc $rc: $(errors "$work/err"))" \
        '[ $rc -eq 1 ] && [ "$(errors "$work/err" | wc -l)" -eq 1 ] && [ ! -s "$work/out" ]'
done
exit $fail
