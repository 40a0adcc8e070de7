#!/usr/bin/env bash
# One headless benchmark run in results/ of the checkout; prints the text report.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$top/results"
cd "$top/results"
exec "$top/build/kavro5" --run
