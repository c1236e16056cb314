#!/usr/bin/env bash
# X errors about windows that are already gone (a race with the window
# manager or the server) leave the program running; any other X error still
# ends it with Xlib's report.
set -u
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
prog=$E2E_BUILD/e2e/prog_x11_errors

status=0
out=$(timeout 20 "$prog" 2>&1) || status=$?
[ "$status" = 0 ] && [ "$out" != "${out#*survived}" ] ||
    e2e_fail "requests about gone windows ended the program (status $status): $out"

status=0
out=$(timeout 20 "$prog" other 2>&1) || status=$?
[ "$out" != "${out#*survived}" ] || e2e_fail "the program did not get past the gone windows: $out"
[ "$status" != 0 ] && [ "$status" != 124 ] && [ "$out" != "${out#*BadAtom}" ] ||
    e2e_fail "an unknown atom did not end the program with Xlib's report (status $status): $out"
echo "ok"
