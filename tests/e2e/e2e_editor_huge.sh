# A sparse file of 8 GiB in a real window: it opens at once, Go To
# 100000000 reaches 4 GiB, two typed digits replace the byte there, and
# Ctrl+S writes exactly that (read back at 0, 4 GiB and the end), the saved
# file still sparse.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

huge="$E2E_TMP/huge.img"
size=$((8 << 30))
at=$((4 << 30))
truncate -s "$size" "$huge" || e2e_fail "no sparse file of 8 GiB here"
printf 'head' | dd of="$huge" bs=1 seek=0 conv=notrunc status=none
printf 'tail' | dd of="$huge" bs=1 seek=$((size - 4)) conv=notrunc status=none

start=$SECONDS
editor_start "$huge"
e2e_wait_window "huge.img"
doc=$E2E_WINDOW
[ $((SECONDS - start)) -le 5 ] || e2e_fail "an 8 GiB file took $((SECONDS - start)) s to open"
e2e_activate "$doc"

editor_open_menu "$doc" 3 Find
before=$(e2e_find_window "Goto")
editor_click_row "$E2E_WINDOW" isiiii 1
editor_wait_popup "Goto" "$before"
e2e_activate "$E2E_WINDOW"
e2e_type "100000000"
e2e_key Return
e2e_wait_focused "$doc" "Go To did not bring the document forward"
e2e_key 7 a ctrl+s

deadline=$((SECONDS + E2E_TIMEOUT))
until [ "$(xxd -s "$at" -l 1 -p "$huge")" = "7a" ]; do
    [ $SECONDS -lt $deadline ] || e2e_fail "the byte at 4 GiB reads $(xxd -s "$at" -l 1 -p "$huge"), not 7a"
    sleep 0.1
done
[ "$(stat -c %s "$huge")" = "$size" ] || e2e_fail "the saved file has $(stat -c %s "$huge") bytes"
[ "$(xxd -s 0 -l 4 -p "$huge")" = "$(printf head | xxd -p)" ] || e2e_fail "the start changed"
[ "$(xxd -s $((size - 4)) -l 4 -p "$huge")" = "$(printf tail | xxd -p)" ] || e2e_fail "the end changed"
[ "$(xxd -s $((at - 2)) -l 5 -p "$huge")" = "00007a0000" ] || e2e_fail "the bytes around 4 GiB moved"
used=$(($(stat -c %b "$huge") * $(stat -c %B "$huge")))
[ "$used" -le $((4 << 20)) ] || e2e_fail "the saved file takes $used bytes on disk: not sparse"
editor_quit "$doc"
