#!/usr/bin/env bash
# The throwaway root the package check installs and purges the packages in.
# Never this machine's /usr: mmdebstrap makes a minimal root of the machine's
# own Debian suite and mirror (apt, man-db, systemd) with what the packages
# depend on. It is kept as a tarball outside the checkout, named by the suite,
# the sources and the names of those dependencies, and made anew after a week;
# the .debs apt fetched for it are kept too, so that the next root fetches
# only what changed.
#
#   . package-root.sh; kept_root NAME...
#       makes the root for the packages named unless it is kept. Sets
#       root_tarball and returns 0; returns 77 with root_why when there is
#       nothing to judge the packages by (not root, no mmdebstrap, no source in
#       /etc/apt, a mirror that stayed away through every try); 1 with
#       root_why when the root cannot be made (a dependency apt cannot
#       satisfy). The lock taken on the kept roots stays held (descriptor 9)
#       until the caller exits, so one check at a time uses them.
#   package-root.sh --ahead
#       makes the root for ahead_depends before the packages exist: CI starts
#       it beside the package installs, where a processor is mostly idle, and
#       the check then only unpacks it.

# What the two packages depend on, by name, as `make test` builds them. The
# package check fails when they differ, so that the root made ahead is the one
# the check uses.
ahead_depends=(
  fonts-ipafont-gothic fonts-ipafont-mincho pci.ids
  libc6 libgcc-s1 libstdc++6 libicu72 libpci3
  libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6
  libqt6webenginecore6 libqt6webenginecore6-bin libqt6webenginewidgets6
  libwayland-client0 libxcb1 libxcb-randr0
  libmicrohttpd12 libpq5 libsqlite3-0 libqt6sql6 libqt6sql6-sqlite
)

. "$(dirname "${BASH_SOURCE[0]}")/fetch-retry.sh"

# The names, sorted and once each, comma-separated.
depends_key() { printf '%s\n' "$@" | sort -u | paste -sd,; }

kept_root() {
  local names sources key store cache started rc errors log
  root_tarball= root_why=
  names=$(depends_key "$@")
  [ "$(id -u)" -eq 0 ] || { root_why="mmdebstrap needs root to make a root with maintainer scripts"; return 77; }
  command -v mmdebstrap >/dev/null || { root_why="mmdebstrap is not installed (scripts/deps.sh test installs it)"; return 77; }
  command -v unshare >/dev/null || { root_why="unshare is not installed"; return 77; }
  . /etc/os-release
  store="${XDG_CACHE_HOME:-$HOME/.cache}/kavro5/package-check"
  cache="$store/archives"
  mkdir -p "$cache"
  sources=$(grep -lsE "^Suites:.*\b${VERSION_CODENAME}\b" /etc/apt/sources.list.d/*.sources | head -1)
  if [ -z "$sources" ] && grep -qsE "^deb .* ${VERSION_CODENAME} " /etc/apt/sources.list; then
    sources="$store/sources.list"
    grep -E "^deb .* ${VERSION_CODENAME}(-updates|-security)? " /etc/apt/sources.list >"$sources"
  fi
  [ -n "$sources" ] || { root_why="no Debian ${VERSION_CODENAME} source in /etc/apt to make a root from"; return 77; }
  key=$( { echo "$VERSION_CODENAME"; cat "$sources"; echo "man-db,systemd"; echo "$names"; } | sha256sum | cut -c1-16)
  root_tarball="$store/root-$VERSION_CODENAME-$key.tar"

  exec 9>"$store/lock"
  flock -w 1800 9 || { root_why="another package check holds $store/lock"; return 1; }
  [ -z "$(find "$root_tarball" -mtime -7 2>/dev/null)" ] || return 0
  started=$(date +%s)
  rm -rf "$store"/root-*.tar "$store"/new-root.tar
  # A mirror that fails for a moment is tried again; one that stays away
  # leaves nothing to judge the packages by. Dependencies apt cannot satisfy
  # fail at once.
  log=$(mktemp)
  fetch_retry "$log" mmdebstrap --variant=apt --include=man-db,systemd \
    --setup-hook="mkdir -p \"\$1/var/cache/apt/archives\"" \
    --setup-hook="sync-in '$cache' /var/cache/apt/archives/" \
    --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get satisfy -y -q --no-install-recommends '$names'" \
    --customize-hook="sync-out /var/cache/apt/archives '$cache'" \
    "$VERSION_CODENAME" "$store/new-root.tar" "$sources"; rc=$?
  errors=$(grep -E '^E:' "$log" | head -c 600)
  rm -f "$log"
  rm -f "$cache"/partial/* 2>/dev/null
  if [ $rc -ne 0 ]; then
    rm -f "$store/new-root.tar"
    if [ $rc -eq 75 ]; then
      root_why="the mirror of $sources could not be reached, ${KAVRO5_FETCH_TRIES:-3} tries: $errors"
      return 77
    fi
    root_why="mmdebstrap made no root (exit $rc): $errors"
    return 1
  fi
  mv "$store/new-root.tar" "$root_tarball"
  echo "made the root in $(( $(date +%s) - started )) s"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  [ "${1:-}" = --ahead ] || { echo "usage: package-root.sh --ahead" >&2; exit 2; }
  kept_root "${ahead_depends[@]}"; rc=$?
  [ $rc -eq 0 ] || echo "the root made ahead: $root_why" >&2
  exit $rc
fi
