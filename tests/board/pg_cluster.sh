#!/usr/bin/env bash
# COMMAND beside a throwaway PostgreSQL server of its own: a new cluster in a
# temporary folder, reached only through a Unix socket in that folder (no TCP
# port to collide on), so any number of suites and checkouts run side by side.
# COMMAND sees libpq's PG* variables (PGHOST is the socket's folder) and
# PGDATA; `pg_cluster.sh --restart` restarts the server they name (a test of a
# database that goes away under load). Made by the postgres user when run as
# root, since the server refuses to run as root. Removed when COMMAND ends,
# whatever its end.
#   tests/board/pg_cluster.sh COMMAND...
#   tests/board/pg_cluster.sh --restart
set -u
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bindir" ] && [ -x "$bindir/initdb" ] ||
  { echo "SKIPPED: PostgreSQL's server (postgresql) is not installed"; exit 77; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

if [ "${1:-}" = --restart ]; then
  [ -n "${PGDATA:-}" ] || { echo "FAIL: --restart outside a cluster of pg_cluster.sh"; exit 2; }
  as_owner "$bindir/pg_ctl" -D "$PGDATA" -w -t 60 -l "$PGDATA/../server.log" restart -m fast >/dev/null
  exit
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/kavro5-pg.XXXXXX")
if [ "$(id -u)" -eq 0 ]; then
  # Root reaches it anyway; other users of the machine do not.
  chown postgres: "$folder"
  chmod 700 "$folder"
fi
export PGDATA="$folder/data" PGHOST="$folder" PGPORT=5432 PGUSER=postgres PGDATABASE=postgres
stop() {
  as_owner "$bindir/pg_ctl" -D "$PGDATA" -w -t 60 stop -m immediate >/dev/null 2>&1
  rm -rf "$folder"
}
trap stop EXIT
# Ended from outside (a test's time limit): COMMAND first, then the server.
child=
trap '[ -z "$child" ] || kill -TERM "$child" 2>/dev/null; exit 143' TERM
trap '[ -z "$child" ] || kill -INT "$child" 2>/dev/null; exit 130' INT

# Only this folder's owner may connect (the socket's folder is theirs alone).
# Durability is the server's business, not under test: no fsync.
if ! as_owner "$bindir/initdb" -D "$PGDATA" -U postgres --no-sync --auth=trust -E UTF8 --locale=C.UTF-8 \
       >"$folder/initdb.log" 2>&1; then
  echo "FAIL: initdb: $(tail -n 5 "$folder/initdb.log")"; exit 1
fi
if ! as_owner "$bindir/pg_ctl" -D "$PGDATA" -w -t 60 -l "$folder/server.log" \
       -o "-c listen_addresses= -k $folder -c fsync=off -c max_connections=200" start >/dev/null; then
  echo "FAIL: the PostgreSQL server did not start: $(tail -n 5 "$folder/server.log")"; exit 1
fi
"$@" &
child=$!
wait "$child"
