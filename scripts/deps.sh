#!/usr/bin/env bash
# Installs the Debian packages of the groups named (default: run). Idempotent:
# does nothing when every package of the groups is present.
#   scripts/deps.sh [run] [test] [board] [fuzz]
#   run    building kavro5 and kavro5-board and running them       (make run);
#          without Qt WebEngine the board window shows a link instead
#   test   the test suite, its browser, X server, database and package checks,
#          the compiler cache                                       (make test)
#   board  a board on PostgreSQL, the board window's embedded browser (make board)
#   fuzz   clang and its sanitizer run-time for the fuzz targets    (make fuzz)
#   root   what makes the package check's throwaway root (in test too): CI
#          installs it first, to make that root beside the other installs
#   windows  the Windows build and its tests under Wine: run through
#          scripts/deps-windows.sh (make windows), which also makes the
#          Japanese locale Wine takes its code page from
# Groups named together are installed by one apt-get (one set of triggers).
# Add a package to the group that needs it, one package or small group a line.
set -euo pipefail

run=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  libxcb-randr0-dev libwayland-dev qt6-wayland
  libpci-dev pci.ids
  libicu-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  libmicrohttpd-dev libqt6sql6-sqlite
  # The board reads its rows from the database drivers' own handles.
  libsqlite3-dev libpq-dev
)
test=(
  ccache
  # A faster linker for the many test programs (used when found).
  mold
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-webengine-dev
  python3 locales
  xvfb xauth x11-utils imagemagick
  # A window manager's ping during a run, and a run on a Wayland compositor.
  xdotool python3-xlib sway wtype
  dex desktop-file-utils
  chromium chromium-driver python3-selenium
  curl
  libqt6sql6-psql postgresql postgresql-common
  # The package checks: build it, judge it as Debian would, install it in a throwaway root.
  dpkg-dev file lintian appstream man-db groff-base
  systemd
  mmdebstrap
  # The board's benchmark (bench/board_bench) drives it with wrk.
  wrk
  # The board behind a real proxy.
  nginx
)
board=(
  libqt6sql6-psql
  qt6-webengine-dev
)
fuzz=(
  clang libclang-rt-14-dev
)
root=(
  mmdebstrap
)
windows=(
  cmake make
  # The one cross compiler the build uses (the mingw-w64 metapackage would
  # add the 32-bit and win32-thread ones: three more, about 900 MB)
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
  nsis zip
  # GoogleTest's sources, built for Windows by the cross build
  googletest
  fonts-ipafont-gothic fonts-ipafont-mincho
  xvfb xauth imagemagick
  # A small window manager (and xprop to see it up) for the window tests under one
  evilwm x11-utils
  locales
)

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(run)
wanted=()
for g in "${groups[@]}"; do
  case "$g" in
    run) wanted+=("${run[@]}") ;;
    test) wanted+=("${test[@]}") ;;
    board) wanted+=("${board[@]}") ;;
    fuzz) wanted+=("${fuzz[@]}") ;;
    root) wanted+=("${root[@]}") ;;
    windows) wanted+=("${windows[@]}") ;;
    *) echo "scripts/deps.sh: unknown group '$g' (run, test, board, fuzz, root, windows)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing (${groups[*]}): $(printf '%s\n' "${missing[@]}" | sort -u | tr '\n' ' ')"
. "$(dirname "$0")/fetch-retry.sh"
apt_install "${missing[@]}"
