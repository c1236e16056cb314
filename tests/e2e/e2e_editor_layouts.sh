#!/usr/bin/env bash
# Shortcuts and typing on German and French keyboards, each on a display of
# its own (setxkbmap changes the whole display): Ctrl+= (Replace; "=" is
# Shift+0 on the German layout), Ctrl+S, Ctrl+Shift+S (Save As, Shift kept
# for a letter), hexadecimal digits typed (Shift+& and so on on the French
# layout), Ctrl+Q.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"
command -v setxkbmap >/dev/null || e2e_fail "missing tool: setxkbmap"

for layout in de fr; do
    e2e_start_display 1024x768 || e2e_fail "could not start a display for the $layout layout"
    E2E_PIDS[xvfb-$layout]=$E2E_XVFB_PID
    E2E_PIDS[wm-$layout]=$E2E_WM_PID
    setxkbmap "$layout" || e2e_fail "setxkbmap $layout failed"

    sample="$E2E_TMP/$layout.bin"
    printf 'A\0A' >"$sample"
    editor_start "$sample"
    e2e_wait_window "$layout.bin"
    doc=$E2E_WINDOW
    e2e_activate "$doc"

    # Typed digits: 1 2 insert the byte 12 before the first; Ctrl+S saves.
    e2e_type "12"
    e2e_key ctrl+s
    printf '\x12A\0A' >"$E2E_TMP/expected.bin"
    editor_wait_file "$sample" "$E2E_TMP/expected.bin"

    # Ctrl+Shift+S: Save As shows the save panel; Escape closes it.
    before=$(e2e_find_window "Save")
    e2e_key ctrl+shift+s
    editor_wait_popup "Save" "$before"
    e2e_activate "$E2E_WINDOW"
    e2e_key Escape
    e2e_wait_gone "Save"

    # Find 41 (the first A), replace it with 42 by Ctrl+= in the document.
    e2e_activate "$doc"
    before=$(e2e_find_window "Find")
    e2e_key ctrl+f
    editor_wait_popup "Find" "$before"
    panel=$E2E_WINDOW
    e2e_activate "$panel"
    e2e_click "$panel" 150 55
    e2e_type "41"
    e2e_key Return
    # The find brings the document forward; then back to the panel.
    e2e_wait_focused "$doc" "Find did not bring the document forward"
    e2e_activate "$panel"
    e2e_click "$panel" 150 95
    e2e_type "42"
    e2e_activate "$doc"
    e2e_key ctrl+equal ctrl+s
    printf '\x12B\0A' >"$E2E_TMP/expected.bin"
    editor_wait_file "$sample" "$E2E_TMP/expected.bin"

    editor_quit "$doc"
    kill "$E2E_WM_PID" "$E2E_XVFB_PID"
done
echo "ok"
