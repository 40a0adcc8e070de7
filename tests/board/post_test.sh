#!/usr/bin/env bash
# `kavro5 --post` against a real board on a free 127.0.0.1 port: the newest run
# of KAVRO5.TXT is posted under --name and its address printed; the address comes
# from the argument, else KAVRO5_BOARD_URL; failures are one line and status 1.
# Then its comment, its delete key (from the environment, or typed at a terminal
# without echo), the computer's name and folder hidden unless asked, the board's
# error text kept off the terminal's controls, and the CP932 check of both programs.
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
# The address, then where the run stands.
standing=${out#*$'\n'}; out=${out%%$'\n'*}
check "printed the post's address ($out)" '[[ "$out" =~ ^${url}posts/[0-9]+$ ]]'
check "printed where the run stands ($standing)" '[[ "$standing" =~ ^全\ [0-9]+\ 件中\ [0-9]+\ 位、上位\ [0-9]+\ %。この\ CPU\ の投稿 ]]'
token=$(sed -n 's/^kavro5: delete token .*: \(k5del-[A-Za-z0-9_-]*\)$/\1/p' "$work/err")
check "printed the delete token once, on stderr" '[ ${#token} -eq 49 ] && [[ "$out" != *"$token"* ]]'
page=$(curl -s "$out")
check "the post shows the name, escaped" '[[ "$page" == *"ラボ &lt;1&gt;"* ]]'
check "the newest run (60 s) was posted" '[[ "$(curl -s "${url}api/runs")" == *"\"total\": 60,"* ]]'
status=$(curl -s -o /dev/null -w '%{http_code}' --data-urlencode "delete_key=$token" "${out}/delete")
check "the token deletes the post ($status)" '[ "$status" = 200 ]'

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

# ---- Comment, delete key and privacy ----
cp "$fixtures/three_runs.txt" KAVRO5.TXT
key="kavro5-key-0001"
out=$(KAVRO5_DELETE_KEY="$key" "$kavro5" --post "$url" --comment "二行の
コメント" --delete-key 2>"$work/err"); rc=$?
out=${out%%$'\n'*}
check "posted with a comment and a key from KAVRO5_DELETE_KEY (rc $rc: $(cat "$work/err"))" '[ $rc -eq 0 ]'
check "the key is never shown" '! grep -q "$key" "$work/err" && [[ "$out" != *"$key"* ]]'
id=${out##*/}
json=$(curl -s "${url}api/runs/$id")
check "the comment kept its line break" '[[ "$json" == *"\"comment\": \"二行の\\nコメント\""* ]]'
check "the computer's name and folder are hidden by default" \
      '[[ "$json" == *"# Computer Name: (hidden)"* && "$json" == *"# Current Dir  : (hidden)"* && "$json" != *"ベンチ機"* && "$json" != *"/home/user"* ]]'
check "the rest of the report is as written" '[[ "$json" == *"Display---: Intel Corporation UHD Graphics 620 (Rev.07)"* ]]'
status=$(curl -s -o /dev/null -w '%{http_code}' --data-urlencode "delete_key=$key" "${url}posts/$id/delete")
check "the key deletes the post ($status)" '[ "$status" = 200 ]'

out=$("$kavro5" --post "$url" --show-private 2>"$work/err"); rc=$?
out=${out%%$'\n'*}
json=$(curl -s "${url}api/runs/${out##*/}")
check "--show-private posts both values (rc $rc)" '[ $rc -eq 0 ] && [[ "$json" == *"ベンチ機"* && "$json" == *"/home/user/bench"* ]]'

before=$(curl -s "${url}api/runs" | grep -o '"matching": [0-9]*')
setsid -w env -u KAVRO5_DELETE_KEY "$kavro5" --post "$url" --delete-key </dev/null >"$work/out" 2>"$work/err"; rc=$?
check "no terminal and no KAVRO5_DELETE_KEY: status 1, one line, nothing posted (rc $rc: $(cat "$work/err"))" \
      '[ $rc -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out" ] &&
       [ "$(curl -s "${url}api/runs" | grep -o "\"matching\": [0-9]*")" = "$before" ]'

# Typed at a terminal: a pseudo-terminal of its own, the key never echoed.
typed="typed-key-5678"
python3 - "$kavro5" "$url" "$typed" >"$work/tty" 2>&1 <<'PY'
import os, pty, select, sys, time
kavro5, url, typed = sys.argv[1:]
env = {k: v for k, v in os.environ.items() if k != "KAVRO5_DELETE_KEY"}
pid, fd = pty.fork()
if pid == 0:
    os.execve(kavro5, [kavro5, "--post", url, "--delete-key"], env)
seen, sent, deadline = b"", False, time.monotonic() + 120
while time.monotonic() < deadline:
    ready, _, _ = select.select([fd], [], [], 1)
    if ready:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    if not sent and "削除キー: ".encode() in seen:
        os.write(fd, typed.encode() + b"\n")
        sent = True
if time.monotonic() >= deadline:
    os.kill(pid, 9)
_, status = os.waitpid(pid, 0)
print("status", os.waitstatus_to_exitcode(status), "sent", sent)
print(seen.decode("utf-8", "replace"))
PY
tty_id=$(grep -o 'posts/[0-9]*' "$work/tty" | head -1); tty_id=${tty_id#posts/}
check "typed at the terminal: posted, the key not echoed ($(tr '\r\n' '  ' <"$work/tty"))" \
      'grep -q "status 0 sent True" "$work/tty" && [ -n "$tty_id" ] && ! grep -q "$typed" "$work/tty"'
status=$(curl -s -o /dev/null -w '%{http_code}' --data-urlencode "delete_key=$typed" "${url}posts/$tty_id/delete")
check "the typed key deletes the post ($status)" '[ "$status" = 200 ]'

# ---- The board's error text on the terminal ----
python3 - >"$work/fake.out" 2>/dev/null <<'PY' &
import http.server, json, sys
class Refuse(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        body = json.dumps({"error": "bad\x1b]0;owned\x07 run\x1b[2J\nsecond line\u009b31m"}).encode()
        self.send_response(422)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Refuse)
print(server.server_address[1], flush=True)
server.handle_request()
PY
fake_pid=$!
for _ in $(seq 100); do [ -s "$work/fake.out" ] && break; sleep 0.1; done
"$kavro5" --post "http://127.0.0.1:$(cat "$work/fake.out")/" >"$work/out" 2>"$work/err"; rc=$?
wait $fake_pid
check "the board's error text is one line without control characters (rc $rc: $(cat -v "$work/err"))" \
      '[ $rc -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && ! LC_ALL=C grep -q "[[:cntrl:]]" <(tr -d "\n" <"$work/err") &&
       ! grep -q "$(printf "\xc2\x9b")" "$work/err" && grep -q "bad?" "$work/err"'

# ---- Without the CP932 converter neither program starts its work ----
if cc -shared -fPIC -o "$work/no_cp932.so" -x c - -ldl 2>/dev/null <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <iconv.h>
#include <string.h>
iconv_t iconv_open(const char* to, const char* from) {
  if (strstr(to, "932") || strstr(from, "932")) { errno = EINVAL; return (iconv_t)-1; }
  return ((iconv_t (*)(const char*, const char*))dlsym(RTLD_NEXT, "iconv_open"))(to, from);
}
C
then
  # A sanitizer build wants its run-time first; the stand-in library must not stop it.
  preload_asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
  before=$(curl -s "${url}api/runs" | grep -o '"matching": [0-9]*')
  ASAN_OPTIONS="$preload_asan" LD_PRELOAD="$work/no_cp932.so" "$kavro5" --post "$url" >"$work/out" 2>"$work/err"; rc=$?
  check "--post without the CP932 converter: status 1, one line, nothing posted (rc $rc: $(cat "$work/err"))" \
        '[ $rc -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out" ] &&
         [ "$(curl -s "${url}api/runs" | grep -o "\"matching\": [0-9]*")" = "$before" ]'
  ASAN_OPTIONS="$preload_asan" LD_PRELOAD="$work/no_cp932.so" timeout 60 "$board_bin" --listen 127.0.0.1:0 --db "$work/other.sqlite" \
      >"$work/out" 2>"$work/err"; rc=$?
  check "the board without the CP932 converter: status 1, not listening (rc $rc: $(cat "$work/err"))" \
        '[ $rc -eq 1 ] && ! grep -q listening "$work/out" && [ -s "$work/err" ]'
else
  echo "note: no C compiler, the CP932 start-up checks were not tried"
fi
exit $fail
