#!/usr/bin/env bash
# A run in a folder the kernel refuses to write: one line on standard error,
# status 1. Root may write anywhere chmod allows, so as root the folder is a
# read-only tmpfs mount, or failing that an immutable folder. Where neither
# can be made the check is skipped, and says so (status 77).
set -u
bin="$1"
work=$(mktemp -d)
ro="$work/ro"
mkdir "$ro"
how=""
cleanup() {
  case "$how" in
    mount) umount "$ro" 2>/dev/null ;;
    immutable) chattr -i "$ro" 2>/dev/null ;;
  esac
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$(id -u)" -ne 0 ]; then
  chmod a-w "$ro" && how=chmod
elif mount -t tmpfs -o ro,size=64k tmpfs "$ro" 2>/dev/null; then
  how=mount
elif chattr +i "$ro" 2>/dev/null; then
  how=immutable
fi
# Whatever the means, the folder must really refuse a file.
if [ -z "$how" ] || touch "$ro/probe" 2>/dev/null; then
  echo "SKIPPED: no folder that refuses writes can be made here (chmod does not bind root, and neither a read-only mount nor chattr +i worked)"
  exit 77
fi
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
cd "$ro"
"$bin" --run >/dev/null 2>"$work/err"; rc=$?
check "read-only folder is status 1 (got $rc)" '[ $rc -eq 1 ]'
check "read-only folder gives one line: $(head -c 300 "$work/err")" '[ "$(wc -l <"$work/err")" -eq 1 ]'
check "the line names the refused file" 'grep -q "K5I1.BMP\|KAVRO5" "$work/err"'
cd "$work"
echo "read-only folder made by $how"
exit $fail
