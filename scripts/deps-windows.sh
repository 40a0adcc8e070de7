#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need on Debian 12:
# the mingw-w64 cross compiler (posix threads), Wine, NSIS, zip, GoogleTest's
# sources (built for Windows by the cross build) and the Japanese locale that
# gives Wine code page 932, and a small window manager (evilwm, with xprop to
# see it up) for the window tests under a manager. Idempotent.
set -euo pipefail

packages=(
  cmake make
  # The one cross compiler the build uses (the mingw-w64 metapackage would
  # add the 32-bit and win32-thread ones: three more, about 900 MB)
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
  nsis zip
  googletest
  fonts-ipafont-gothic fonts-ipafont-mincho
  xvfb xauth imagemagick
  evilwm x11-utils
  locales
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  . "$(dirname "$0")/fetch-retry.sh"
  apt_install "${missing[@]}"
fi

# Wine takes its ANSI code page from LC_ALL: ja_JP.UTF-8 gives 932.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  if ! grep -qx 'ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen
fi
