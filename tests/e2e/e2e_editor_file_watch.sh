# A file read on demand (8 GiB, sparse), written by another program while
# its real window is open, in front and idle: the alert comes at once and
# takes the focus, without the window being brought forward again. Save is
# then refused with an alert, the file left as that program made it, and
# the document stays modified.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

# answer_alert WID: Return takes the alert's default button; waits until it
# has gone and the document has the focus again.
answer_alert() {
    e2e_key Return
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"; do
        [ $SECONDS -lt $deadline ] || e2e_fail "the alert $1 did not go away"
        sleep 0.05
    done
    e2e_wait_focused "$doc" "the document did not take the focus back from the alert"
}

disk="$E2E_TMP/disk.img"
size=$((8 << 30))
truncate -s "$size" "$disk" || e2e_fail "no sparse file of 8 GiB here"
printf 'head' | dd of="$disk" bs=1 seek=0 conv=notrunc status=none

editor_start "$disk"
e2e_wait_window "disk.img"
doc=$E2E_WINDOW
e2e_activate "$doc"
e2e_key 7 a

printf 'other' | dd of="$disk" bs=1 seek=100 conv=notrunc status=none
editor_wait_focus_change "$doc"
answer_alert "$E2E_WINDOW"

e2e_key ctrl+s
editor_wait_focus_change "$doc"
answer_alert "$E2E_WINDOW"
[ "$(xxd -s 0 -l 4 -p "$disk")" = "$(printf head | xxd -p)" ] || e2e_fail "the refused save wrote the file"
[ "$(xxd -s 100 -l 5 -p "$disk")" = "$(printf other | xxd -p)" ] || e2e_fail "the other program's bytes are gone"
[ "$(stat -c %s "$disk")" = "$size" ] || e2e_fail "the file has $(stat -c %s "$disk") bytes"

# Still modified: closing asks, and "Don't Save" ends the editor.
e2e_key ctrl+q
editor_wait_focus_change "$doc"
editor_click_first_of_three "$E2E_WINDOW"
e2e_wait_exit editor
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
