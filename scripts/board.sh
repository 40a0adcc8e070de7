#!/usr/bin/env bash
# A local results board for trying the whole path on one machine: kavro5-board
# at http://127.0.0.1:8080/ with its SQLite database under board/ of the checkout.
# `kavro5` finds it through KAVRO5_BOARD_URL. Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
mkdir -p board
echo "Try it: KAVRO5_BOARD_URL=http://127.0.0.1:8080/ $BUILD_DIR/kavro5   (or: kavro5 --post http://127.0.0.1:8080/)"
exec "$BUILD_DIR/kavro5-board" --listen 127.0.0.1:8080 --db board/board.sqlite "$@"
