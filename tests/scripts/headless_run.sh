#!/usr/bin/env bash
# The command line as a user meets it: options, one whole headless run in a
# temporary folder, and the failures that must come out as one clear line.
set -u
bin="$1"
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

"$bin" --help >"$work/help" 2>&1; check "--help exits 0" '[ $? -eq 0 ]'
check "--help lists --run" 'grep -q -- "--run" "$work/help"'
"$bin" --version >"$work/version"; check "--version exits 0" '[ $? -eq 0 ]'
check "--version names the program" 'grep -q "^kavro5 " "$work/version"'
"$bin" --bogus >/dev/null 2>"$work/usage"; rc=$?
check "unknown option is status 2 (got $rc)" '[ $rc -eq 2 ]'
check "unknown option is named" 'grep -q -- "--bogus" "$work/usage"'

mkdir "$work/run" && cd "$work/run"
touch K5I5.BMP K5I2001.BMP
start=$(date +%s)
"$bin" --run >"$work/out" 2>"$work/err"; rc=$?
echo "headless run: $(( $(date +%s) - start )) s, status $rc"
check "run exits 0 (got $rc): $(head -c 300 "$work/err")" '[ $rc -eq 0 ]'
check "stderr is empty" '[ ! -s "$work/err" ]'
check "no work image is left" '[ -z "$(ls K5I*.BMP 2>/dev/null | grep -v K5I2001.BMP)" ]'
check "K5I2001.BMP is not ours to erase" '[ -f K5I2001.BMP ]'
check "no CR in the printed report" '! grep -q $'"'"'\r'"'"' "$work/out"'
check "the report is printed" 'grep -q "^\[\[\[ KAVRO5 RESULT \]\]\]$" "$work/out"'
check "the report names the passes" 'grep -q "Pass Ⅰ  Pass Ⅱ" "$work/out"'
check "the report is written" '[ -s KAVRO5.TXT ] && [ -s KAVRO5.HTM ]'
check "no backup is left" '[ ! -e "KAVRO5\$.TXT" ] && [ ! -e "KAVRO5\$.HTM" ]'
cd "$work"

# A work image that cannot be written (a folder in its place): one line on
# standard error naming the file, status 1, nothing left behind.
mkdir "$work/blocked" && cd "$work/blocked" && mkdir K5I3.BMP
"$bin" --run >/dev/null 2>"$work/err"; rc=$?
check "a failed run is status 1 (got $rc)" '[ $rc -eq 1 ]'
check "a failed run gives one line" '[ "$(wc -l <"$work/err")" -eq 1 ]'
check "the line names the file" 'grep -q "K5I3.BMP" "$work/err"'
check "the failed run leaves no work image" '[ -z "$(ls K5I1.BMP K5I2.BMP 2>/dev/null)" ]'
cd "$work"

# A folder that cannot be written: one line on standard error, status 1.
if [ "$(id -u)" -ne 0 ]; then
  mkdir "$work/ro" && chmod a-w "$work/ro" && cd "$work/ro"
  "$bin" --run >/dev/null 2>"$work/err"; rc=$?
  check "read-only folder is status 1 (got $rc)" '[ $rc -eq 1 ]'
  check "read-only folder gives one line" '[ "$(wc -l <"$work/err")" -eq 1 ]'
  cd "$work"
fi
exit $fail
