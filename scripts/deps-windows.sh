#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need on Debian 12
# (scripts/deps.sh windows: the mingw-w64 cross compiler with posix threads,
# Wine, NSIS, zip, GoogleTest's sources, a small window manager) and makes the
# Japanese locale that gives Wine code page 932. Idempotent.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

"$(dirname "$0")/deps.sh" windows

# Wine takes its ANSI code page from LC_ALL: ja_JP.UTF-8 gives 932.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  if ! grep -qx 'ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen
fi
