#!/usr/bin/env bash
# pg_virtualenv COMMAND, one at a time on the machine. As root, pg_virtualenv
# makes its throwaway cluster under one fixed name (VERSION/regress): two at
# once, from two checkouts testing side by side, collide, and one killed
# midway (a test's time limit) leaves a cluster that refuses every later start.
# Under a machine-wide lock, a cluster pg_virtualenv marked as its own while no
# pg_virtualenv runs is such a leftover, and is dropped first; while one runs
# (started some other way), its end is waited for.
#   tests/board/pg_virtualenv.sh COMMAND...
set -u
command -v pg_virtualenv >/dev/null ||
  { echo "SKIPPED: pg_virtualenv (postgresql-common) is not installed"; exit 77; }
lock=/run/lock/kavro5-pg_virtualenv.lock
if [ "$(id -u)" -eq 0 ] && [ "${1:-}" != --locked ]; then
  # flock holds the lock, not the cluster's server: a server left running by a
  # killed run must not keep it.
  flock -o -w 1800 -E 75 "$lock" "$0" --locked "$@"; rc=$?
  [ $rc -ne 75 ] || echo "FAIL: another pg_virtualenv held $lock for 30 minutes"
  exit $rc
fi
if [ "${1:-}" = --locked ]; then
  shift
  for _ in $(seq 1800); do
    pgrep -x pg_virtualenv >/dev/null || break
    sleep 1
  done
  for marker in /etc/postgresql/*/regress/.by_pg_virtualenv; do
    [ -f "$marker" ] || continue
    version=$(basename "$(dirname "$(dirname "$marker")")")
    echo "dropping the cluster $version/regress that an earlier run left"
    rm -f "$marker"
    if pg_lsclusters -h "$version" regress >/dev/null 2>&1; then
      pg_ctlcluster --mode immediate "$version" regress stop 2>/dev/null
      pg_dropcluster "$version" regress
    fi
    rmdir "/etc/postgresql/$version/regress" 2>/dev/null
    [ ! -e "/etc/postgresql/$version/regress" ] || { echo "FAIL: the leftover cluster $version/regress stays"; exit 1; }
  done
fi
exec pg_virtualenv "$@"
