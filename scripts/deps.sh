#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Idempotent: does nothing when everything is present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  qt6-webengine-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  libpci-dev pci.ids libicu-dev
  xvfb xauth x11-utils dex desktop-file-utils chromium
  clang libclang-rt-14-dev
  python3 locales
  # The package checks: build it, judge it as Debian would, install it.
  dpkg-dev file lintian appstream desktop-file-utils systemd man-db groff-base
  libmicrohttpd-dev libqt6sql6-sqlite libqt6sql6-psql curl
  chromium chromium-driver python3-selenium
  postgresql postgresql-common nginx
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
