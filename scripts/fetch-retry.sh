# Sourced by the scripts that download from a Debian mirror (scripts/deps.sh,
# scripts/deps-windows.sh, the package check): a mirror or network that fails
# for a moment is tried again after a pause; a request that apt cannot
# satisfy, or any other failure, is not, because trying again cannot mend it.
#   fetch_retry LOG COMMAND...
# runs COMMAND up to KAVRO5_FETCH_TRIES times (default 3), its output in LOG
# (and on standard output too with FETCH_SHOW=1), pausing KAVRO5_FETCH_PAUSE
# seconds (default 20) after the first failure and twice that after each next.
# Returns 0 once it succeeds; 75 when every try failed on the network; the
# command's own status at once for any other failure.

# The failure in LOG is the network's: something could not be fetched and
# nothing shows that apt could not satisfy the request.
fetch_failed_on_network() {
  grep -qE 'Failed to fetch|Unable to fetch|Temporary failure resolving|Could not resolve|Could not connect|Connection failed|Connection timed out|Connection refused|Unable to connect|Some index files failed to download|Hash Sum mismatch|File has unexpected size|Undetermined Error|apt download failed' "$1" &&
    ! grep -qE 'unmet dependencies|Unable to correct problems|Unable to locate package|Unable to satisfy dependencies|has no installation candidate|is not installable|held broken packages' "$1"
}

fetch_retry() {
  local log=$1 tries=${KAVRO5_FETCH_TRIES:-3} pause=${KAVRO5_FETCH_PAUSE:-20} try=1 rc
  shift
  while :; do
    # Written for callers under set -e too: a failure here is looked at, not fatal.
    rc=0
    if [ "${FETCH_SHOW:-0}" = 1 ]; then
      { "$@" 2>&1 | tee "$log"; rc=${PIPESTATUS[0]}; } || true
    else
      "$@" >"$log" 2>&1 || rc=$?
    fi
    # apt-get update says so, but exits 0, when an index could not be fetched.
    if [ $rc -eq 0 ] && ! grep -qE '^(W|E): (Failed to fetch|Some index files failed to download)' "$log"; then
      return 0
    fi
    fetch_failed_on_network "$log" || return $(( rc == 0 ? 1 : rc ))
    if [ "$try" -ge "$tries" ]; then
      echo "fetch_retry: $1 failed on the network $tries times" >&2
      return 75
    fi
    echo "fetch_retry: $1 failed on the network (try $try of $tries), again in $pause s" >&2
    sleep "$pause"
    pause=$(( pause * 2 ))
    try=$(( try + 1 ))
  done
}

# apt-get update and install of the packages named, each tried again on the
# network's failures (through sudo when not root). An update that still cannot
# fetch every index leaves the old lists, which may do; an install that cannot
# fetch its packages ends the script with the reason.
apt_install() {
  local sudo="" log rc
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  log=$(mktemp)
  rc=0
  FETCH_SHOW=1 fetch_retry "$log" $sudo apt-get update -q || rc=$?
  if [ $rc -eq 75 ]; then
    echo "apt-get update: an index could not be fetched; going on with the lists there are" >&2
  elif [ $rc -ne 0 ]; then
    rm -f "$log"; return $rc
  fi
  rc=0
  # In CI (CI=true) dpkg unpacks without syncing each file before it renames
  # it: a third less time for the same packages on this disk. A machine that
  # crashed during the install could be left with empty files, so a person's
  # own `make test` keeps dpkg's safe default.
  local unsafe=()
  [ "${CI:-}" != true ] || unsafe=(-o Dpkg::Options::=--force-unsafe-io)
  FETCH_SHOW=1 fetch_retry "$log" $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    --no-install-recommends -o DPkg::Lock::Timeout=900 "${unsafe[@]}" $(printf '%s\n' "$@" | sort -u) || rc=$?
  rm -f "$log"
  [ $rc -ne 75 ] || echo "apt-get install: the packages could not be fetched from the mirror" >&2
  return $rc
}
