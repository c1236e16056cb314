# Started without a file, the editor opens one window, "Untitled 1".
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

editor_start
e2e_wait_window "Untitled 1"
wid=$E2E_WINDOW
[ "$(e2e_find_window "Untitled 1" | wc -l)" = 1 ] || e2e_fail "more than one \"Untitled 1\""
[ -z "$(e2e_find_window "Untitled 2")" ] || e2e_fail "a second untitled window opened"
editor_quit "$wid"
