# The command line of the real program: --help, -h and --version answer on
# standard output with status 0 and need no display; an unknown option is one
# line naming it and the usage hint on standard error, status 2; after "--" a
# file named like an option opens.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

program=$E2E_BUILD/tarnwicket
out=$E2E_TMP/out
err=$E2E_TMP/err

# run ARGS...: runs the program without any display; sets STATUS.
run() {
    STATUS=0
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$program" "$@" >"$out" 2>"$err" || STATUS=$?
}

# expect ARGS STATUS STDOUT-REGEX STDERR-LINES: one row of the table (stdout
# must match the extended regex, or be empty for ""; stderr must be exactly
# the given lines).
expect() {
    local args=$1 status=$2 stdout=$3 stderr=$4
    local -a words
    read -r -a words <<<"$args"
    run "${words[@]}"
    [ "$STATUS" = "$status" ] || e2e_fail "tarnwicket $args: status $STATUS, expected $status
stdout: $(cat "$out")
stderr: $(cat "$err")"
    if [ -z "$stdout" ]; then
        [ ! -s "$out" ] || e2e_fail "tarnwicket $args: printed to stdout: $(cat "$out")"
    else
        grep -qE -- "$stdout" "$out" || e2e_fail "tarnwicket $args: stdout does not match /$stdout/:
$(cat "$out")"
    fi
    [ "$(cat "$err")" = "$stderr" ] || e2e_fail "tarnwicket $args: stderr is:
$(cat "$err")
expected:
$stderr"
}

usage='^Usage: tarnwicket \[OPTION\]\.\.\. \[--\] \[FILE\]\.\.\.$'
hint="Try 'tarnwicket --help' for more information."
expect "--help" 0 "$usage" ""
expect "-h" 0 "$usage" ""
expect "file.bin --help" 0 "$usage" ""
expect "--version" 0 '^tarnwicket 1\.3$' ""
expect "--bogus" 2 "" "tarnwicket: unknown option '--bogus'
$hint"
expect "-x file.bin" 2 "" "tarnwicket: unknown option '-x'
$hint"
run --version
[ "$(cat "$out")" = "tarnwicket 1.3" ] || e2e_fail "--version prints more than its line: $(cat "$out")"

# Without a display and without an option, the program says so and fails.
run file.bin
[ "$STATUS" = 1 ] || e2e_fail "without a display the editor exited with $STATUS, expected 1"

# A help that cannot be written is a failure, not a silent success.
if [ -w /dev/full ]; then
    status=0
    env -u DISPLAY "$program" --help >/dev/full 2>/dev/null || status=$?
    [ "$status" = 1 ] || e2e_fail "--help into a full disk exited with $status, expected 1"
fi

# "--" ends the options: files named "--help" and "-h" open, one window each.
cd "$E2E_TMP" || e2e_fail "no scratch directory"
printf 'A' >./--help
printf 'B' >./-h
editor_start -- --help -h
e2e_wait_window "--help"; wid=$E2E_WINDOW
e2e_wait_window "-h"
editor_quit "$wid"
