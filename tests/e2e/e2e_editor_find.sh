# Find panel and Go To with real keys and clicks: string mode, Replace All,
# Ctrl+S and cmp; then Go To from the Find menu, an offset, Enter and two
# digits that must land at that offset. Closing a panel (Escape, its close
# box) gives the keyboard back to the document: Ctrl+O opens the file panel.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

sample="$E2E_TMP/sample.bin"
cp "$E2E_BUILD/tarnwicket" "$sample"
perl -0777 -pe 's/GLIBC/glibc!/g' "$sample" >"$E2E_TMP/replaced.bin"
cmp -s "$sample" "$E2E_TMP/replaced.bin" && e2e_fail "the sample holds no GLIBC to replace"
editor_start "$sample"
e2e_wait_window "sample.bin"
doc=$E2E_WINDOW
e2e_activate "$doc"

# Ctrl+F opens the panel (whose controls sit where the panel puts them).
before=$(e2e_find_window "Find")
e2e_key ctrl+f
editor_wait_popup "Find" "$before"
panel=$E2E_WINDOW
e2e_activate "$panel"

# Mode: the pop-up field right of its label; its menu is named after its
# title, "Hex"; its second row is "String".
before=$(e2e_find_window "Hex")
e2e_click "$panel" 90 15
editor_wait_popup "Hex" "$before"
editor_click_row "$E2E_WINDOW" ii 2

e2e_click "$panel" 150 55
e2e_type "GLIBC"
e2e_click "$panel" 150 95
e2e_type "glibc!"
e2e_click "$panel" 320 121  # Replace All

e2e_activate "$doc"
e2e_key ctrl+s
editor_wait_file "$sample" "$E2E_TMP/replaced.bin"

# Find > Go To…, offset 10 (hexadecimal), Enter: byte 16 is selected in the
# document, which comes to the front; 7 7 replace it by 77.
editor_open_menu "$doc" 3 Find
before=$(e2e_find_window "Goto")
editor_click_row "$E2E_WINDOW" isiiii 1
editor_wait_popup "Goto" "$before"
e2e_activate "$E2E_WINDOW"
e2e_type "10"
e2e_key Return
e2e_wait_focused "$doc" "Go To did not bring the document forward"
e2e_key 7 7 ctrl+s
cp "$E2E_TMP/replaced.bin" "$E2E_TMP/expected.bin"
printf '\x77' | dd of="$E2E_TMP/expected.bin" bs=1 seek=16 conv=notrunc status=none
editor_wait_file "$sample" "$E2E_TMP/expected.bin"

# expect_open WHAT: the document has the keyboard; Ctrl+O opens the file
# panel there, and Escape closes it.
expect_open() {
    e2e_wait_focused "$doc" "$1 left the keyboard away from the document"
    e2e_key ctrl+o
    e2e_wait_window "Open"
    e2e_key Escape
    e2e_wait_gone "Open"
}
e2e_activate "$(e2e_find_window "Goto")"
e2e_key Escape
e2e_wait_gone "Goto"
expect_open "Escape in the Go To panel"
e2e_activate "$panel"
wmctrl -i -c "$panel"
e2e_wait_gone "Find"
expect_open "The Find panel's close box"
editor_quit "$doc"
