# A sparse file of 8 GiB in a real window: it opens at once, Go To
# 100000000 reaches 4 GiB, two typed digits replace the byte there, and
# Ctrl+S writes exactly that (read back at 0, 4 GiB and the end), the saved
# file still sparse.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

huge="$E2E_TMP/huge.img"
editor_make_huge "$huge"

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

editor_check_huge "$huge"
editor_quit "$doc"
