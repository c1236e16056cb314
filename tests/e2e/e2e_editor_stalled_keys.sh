# Keys that reach the program all at once, as on a busy machine that let it
# run late, are taken as they were typed: with the program stopped, 7 and a
# are typed, then Ctrl+S with Ctrl still held when it runs again. The digits
# carry the modifiers of their own key presses, not the Ctrl pressed after
# them, so byte 0 becomes 7a and that is saved.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

file="$E2E_TMP/small.bin"
printf '\x00\x01\x02\x03' >"$file"
editor_start "$file"
e2e_wait_window "small.bin"
wid=$E2E_WINDOW
e2e_activate "$wid"

pid=${E2E_PIDS[editor]}
kill -STOP "$pid"
xdotool type --delay 20 7a
xdotool keydown ctrl
xdotool key s
kill -CONT "$pid"
deadline=$((SECONDS + 20))
first() { head -c 1 "$file" | od -An -tx1 | tr -d ' '; }
until [ "$(first)" = 7a ]; do
    [ $SECONDS -lt $deadline ] || { xdotool keyup ctrl; e2e_fail "byte 0 of the file is $(first), not 7a"; }
    sleep 0.1
done
xdotool keyup ctrl
cmp <(tail -c 3 "$file") <(printf '\x01\x02\x03') || e2e_fail "the bytes after the typed one changed"
editor_quit "$wid"
echo ok
