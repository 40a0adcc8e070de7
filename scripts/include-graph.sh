#!/usr/bin/env bash
# Prints the include graph between the folders of src/ (and optionally tests/,
# bench/, fuzz/): one line per pair "from -> to  (number of includes)".
# Usage: scripts/include-graph.sh [dir...]   (default: src)
set -euo pipefail
cd "$(dirname "$0")/.."
dirs=("$@")
[ ${#dirs[@]} -eq 0 ] && dirs=(src)
for d in "${dirs[@]}"; do
  grep -rHoE '^#include "[^"]+"' "$d" --include='*.cpp' --include='*.h' --include='*.inc' || true
done | while IFS=: read -r file inc; do
  from=$(dirname "$file")
  target=${inc#\#include \"}; target=${target%\"}
  case "$target" in
    */*) to=src/$(dirname "$target") ;;
    *) to=$from ;;
  esac
  [ "$from" = "$to" ] && continue
  echo "$from -> $to"
done | sort | uniq -c | awk '{printf "%-16s -> %-16s (%d)\n", $2, $4, $1}'
