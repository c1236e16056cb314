# Bytes typed at the start and the end of a file and into an untitled
# window, two seconds before the editor is killed, all come back: the next
# start asks about each (Enter recovers), and saving gives exactly the bytes
# the user saw.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

doc="$E2E_TMP/doc.bin"
printf '\x10\x20\x30\x40\x50\x60\x70\x80' >"$doc"
editor_start "$doc"
e2e_wait_window "doc.bin"
wid=$E2E_WINDOW
e2e_activate "$wid"
e2e_key 1 2 ctrl+Down 3 4
e2e_key ctrl+n
e2e_wait_window "Untitled 1"
untitled=$E2E_WINDOW
e2e_activate "$untitled"
e2e_key a b c d
sleep 2
kill -KILL "${E2E_PIDS[editor]}"
e2e_wait_exit editor

# Each question in front, answered with Enter, until both windows are back.
editor_start
deadline=$((SECONDS + E2E_TIMEOUT))
answered=0
until [ -n "$(e2e_find_window "doc.bin")" ] && [ -n "$(e2e_find_window "Untitled 1")" ]; do
    [ $SECONDS -lt $deadline ] || e2e_fail "the recovered windows did not open ($answered questions answered)"
    focus=$(e2e_focused)
    if [ -n "$focus" ] && [ "$(xdotool getwindowname "$focus" 2>/dev/null)" = Tarnwicket ]; then
        e2e_key Return
        answered=$((answered + 1))
        sleep 0.3
    fi
    sleep 0.05
done
[ "$answered" = 2 ] || e2e_fail "$answered recovery questions, expected 2"
[ -z "$(e2e_find_window "Untitled 2")" ] || e2e_fail "an empty untitled window opened as well"

e2e_wait_window "doc.bin"
e2e_activate "$E2E_WINDOW"
e2e_key ctrl+s
printf '\x12\x10\x20\x30\x40\x50\x60\x70\x80\x34' >"$E2E_TMP/expected.bin"
editor_wait_file "$doc" "$E2E_TMP/expected.bin"

e2e_wait_window "Untitled 1"
e2e_activate "$E2E_WINDOW"
e2e_key ctrl+a ctrl+c
e2e_wait_clipboard "ABCD "
