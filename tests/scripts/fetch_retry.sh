#!/usr/bin/env bash
# A mirror that fails for a moment: scripts/fetch-retry.sh tries a download
# again on the network's failures only, and the package check, when its root
# cannot be made because nothing could be fetched, is skipped (77) where a
# dependency apt cannot satisfy still fails it. Stubs stand for apt and
# mmdebstrap; nothing is fetched.
set -u
bin="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../../scripts/fetch-retry.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
export KAVRO5_FETCH_PAUSE=0 KAVRO5_FETCH_TRIES=3

network='Err:1 http://deb.debian.org/debian bookworm/main amd64 libfoo amd64 1.0
  Connection failed [IP: 192.0.2.1 80]
E: Failed to fetch http://deb.debian.org/debian/pool/main/f/foo/libfoo_1.0_amd64.deb  Connection failed [IP: 192.0.2.1 80]'
unmet='The following packages have unmet dependencies:
 satisfy:command-line : Depends: libfoo but it is not installable
E: Unable to satisfy dependencies. Reached two conflicting decisions'
postinst='dpkg: error processing package kavro5 (--configure):
 installed kavro5 package post-installation script subprocess returned error exit status 1
E: Sub-process /usr/bin/dpkg returned an error code (1)'
# mmdebstrap wraps apt's own failure in its download step alike, whatever its cause.
unmet_in_download="$unmet
E: apt download failed: E: apt-get --yes dist-upgrade failed"
index_warning='W: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Temporary failure resolving '"'"'deb.debian.org'"'"'
W: Some index files failed to download. They have been ignored, or old ones used instead.'

# stub OUTPUTS...: each call prints the next output and exits 100, "ok" prints
# nothing and exits 0, "update-warning" prints the index warning and exits 0.
stub() {
  local calls="$work/calls"
  : >"$calls"
  printf '%s\n' "$@" >"$work/script"
}
run_stub() {
  echo x >>"$work/calls"
  local step
  step=$(sed -n "$(wc -l <"$work/calls")p" "$work/script")
  [ -n "$step" ] || step=$(tail -1 "$work/script")
  case "$step" in
    ok) return 0 ;;
    update-warning) echo "$index_warning"; return 0 ;;
    *) echo "${!step}"; return 100 ;;
  esac
}

# name | the stub's outputs, one a call | fetch_retry's status | calls made
while IFS='|' read -r name steps want calls; do
  stub $steps
  fetch_retry "$work/log" run_stub 2>"$work/err"; rc=$?
  made=$(wc -l <"$work/calls")
  check "$name: status $rc, expected $want" '[ "$rc" -eq "$want" ]'
  check "$name: $made calls, expected $calls" '[ "$made" -eq "$calls" ]'
done <<'CASES'
a mirror that fails once is tried again|network ok|0|2
a mirror that stays away, three tries|network|75|3
an index apt-get update could not fetch, three tries|update-warning|75|3
the index fetched on the second try|update-warning ok|0|2
a dependency apt cannot satisfy fails at once|unmet|100|1
the same in mmdebstrap's download step|unmet_in_download|100|1
a package whose maintainer script fails fails at once|postinst|100|1
a network failure then an unmet dependency|network unmet|100|2
CASES

# apt_install as scripts/deps.sh runs it (set -e, pipefail), with an apt-get
# stub: each call takes the next line of its script (ok, network or unmet).
mkdir "$work/apt"
cat >"$work/apt/apt-get" <<EOF
#!/usr/bin/env bash
echo "\$1" >>"$work/apt-calls"
step=\$(sed -n "\$(wc -l <"$work/apt-calls")p" "$work/apt-script")
case "\$step" in
  ok) exit 0 ;;
  network) echo "E: Failed to fetch http://deb.debian.org/debian/pool/main/f/foo/libfoo_1.0_amd64.deb  Connection failed"; exit 100 ;;
  *) echo "E: Unable to locate package libfoo"; exit 100 ;;
esac
EOF
chmod +x "$work/apt/apt-get"
# name | the stub's outputs, one a call | apt_install's status | apt-get's calls
while IFS='|' read -r name steps want calls; do
  printf '%s\n' $steps >"$work/apt-script"
  : >"$work/apt-calls"
  PATH="$work/apt:$PATH" bash -c 'set -euo pipefail; . "$1"; apt_install libfoo' - \
    "$here/../../scripts/fetch-retry.sh" >/dev/null 2>&1; rc=$?
  made=$(paste -sd' ' "$work/apt-calls")
  check "apt_install, $name: status $rc, expected $want" '[ "$rc" -eq "$want" ]'
  check "apt_install, $name: apt-get $made, expected $calls" '[ "$made" = "$calls" ]'
done <<'CASES'
an update and an install that fail once|network ok network ok|0|update update install install
an unknown package|ok unmet|100|update install
a mirror away from the start|network network network network network network|75|update update update install install install
CASES

# The package check with an mmdebstrap that fails on the network every time
# (a dependency it cannot satisfy fails it as before: the table above shows
# fetch_retry tells the two apart). Only where the check would make a root at
# all (as root, with unshare).
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
  echo "package check part skipped: needs root and unshare"
  exit $fail
fi
mkdir "$work/bin" "$work/cache"
printf '#!/bin/sh\necho x >>"%s/mmdebstrap-calls"\ncat <<"EOF"\n%s\nE: apt download failed: E: apt-get --yes dist-upgrade failed\nEOF\nexit 1\n' \
  "$work" "$network" >"$work/bin/mmdebstrap"
chmod +x "$work/bin/mmdebstrap"
: >"$work/mmdebstrap-calls"
PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache" bash "$here/package.sh" "$bin" --install \
  >"$work/out" 2>&1; rc=$?
tries=$(wc -l <"$work/mmdebstrap-calls")
check "package check, mirror away: skipped (exit $rc): $(tail -c 400 "$work/out")" \
  '[ $rc -eq 77 ] && grep -q "^SKIPPED: .*could not be reached" "$work/out"'
check "package check, mirror away: 3 tries (made $tries)" '[ "$tries" -eq 3 ]'
check "no root was kept" '[ -z "$(ls "$work/cache/kavro5/package-check/" 2>/dev/null | grep tar)" ]'
exit $fail
