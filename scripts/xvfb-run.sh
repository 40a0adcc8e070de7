#!/usr/bin/env bash
# Runs COMMAND on an in-memory X server of its own (XVFB_SCREEN, by default
# 1280x1024x24), ended after it; exits with COMMAND's status. Unlike
# `xvfb-run -a`, two started at once never pick the same display, and the command never meets a server that
# does not accept connections yet: Xvfb chooses a free display itself and names
# it only once it is ready (-displayfd). A server that does not come up is
# started again; when none would, the status is 77 with the reason.
#   scripts/xvfb-run.sh COMMAND...
set -u
if ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null; then
  echo "SKIPPED: Xvfb or xauth is not installed (scripts/deps.sh installs xvfb and xauth)"
  exit 77
fi
dir=$(mktemp -d)
server=""
end_server() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi
  server=""
}
trap 'end_server; rm -rf "$dir"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# The server accepts the cookies of its own file whatever display they name;
# the client's file gets the display once it is known.
: >"$dir/server-auth"; : >"$dir/client-auth"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$dir/server-auth" add :0 . "$cookie"
export XAUTHORITY="$dir/client-auth"
display=""
for try in 1 2 3; do
  rm -f "$dir/fifo" && mkfifo "$dir/fifo"
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -auth "$dir/server-auth" \
    3>"$dir/fifo" 2>"$dir/server.log" &
  server=$!
  # A busy machine can take long to start it; a server that died gives end of file.
  read -r -t 120 display <"$dir/fifo"
  [ -n "$display" ] && break
  echo "xvfb-run.sh: the X server did not come up (try $try): $(tail -c 300 "$dir/server.log")" >&2
  end_server
  sleep 2
done
if [ -z "$display" ]; then
  echo "SKIPPED: no X server would start: $(tail -c 300 "$dir/server.log")"
  exit 77
fi
xauth -q add ":$display" . "$cookie"
status=0
DISPLAY=":$display" "$@" || status=$?
exit $status
