#!/usr/bin/env bash
# The command line as a user meets it: options, and a run that fails at its
# third work image, which must come out as one clear line. (Whole runs:
# whole_runs.sh; a folder that cannot be written: readonly_folder.sh.)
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

# A work image that cannot be written (a folder in its place): one line on
# standard error naming the file, status 1, nothing left behind.
mkdir "$work/blocked" && cd "$work/blocked" && mkdir K5I3.BMP
"$bin" --run >/dev/null 2>"$work/err"; rc=$?
check "a failed run is status 1 (got $rc)" '[ $rc -eq 1 ]'
check "a failed run gives one line" '[ "$(wc -l <"$work/err")" -eq 1 ]'
check "the line names the file" 'grep -q "K5I3.BMP" "$work/err"'
check "the failed run leaves no work image" '[ -z "$(ls K5I1.BMP K5I2.BMP 2>/dev/null)" ]'
cd "$work"

exit $fail
