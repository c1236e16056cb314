#!/usr/bin/env bash
# Menus and the clipboard with real windows: a menu opens as a pop-up window
# at its title and an item is chosen with real clicks (and with a press on
# the title dragged to the item); text copied from a text field is on the
# desktop's clipboard, text another program put there pastes into it, and a
# clipboard manager keeps what the program copied when it quits.
set -u
. "$2/tests/e2e/lib.sh"
e2e_init "$@"

e2e_start app "$E2E_BUILD/e2e/prog_controls"
e2e_wait_window "Platform Controls"; w=$E2E_WINDOW
e2e_activate "$w"

# Click the title, then the item in the menu's own window.
e2e_log_center app '^title Test '
e2e_click_screen "$E2E_X" "$E2E_Y"
e2e_wait_window "Test"; menu=$E2E_WINDOW
e2e_log_center app '^item Beta '
e2e_click_screen "$E2E_X" "$E2E_Y"
e2e_wait_log app '^chose Beta$'
e2e_wait_gone "Test"
[ "$(e2e_focused)" = "$w" ] || e2e_fail "the menu took the keyboard focus from the window"

# Press on a title, drag into its menu, release on an item.
e2e_log_center app '^title More '
e2e_move_screen "$E2E_X" "$E2E_Y"
xdotool mousedown 1
e2e_wait_window "More"
e2e_log_center app '^item Gamma '
e2e_move_screen "$E2E_X" "$E2E_Y"
xdotool mouseup 1
e2e_wait_log app '^chose Gamma$'
e2e_wait_gone "More"

# A click outside an open menu closes it without choosing anything.
e2e_log_center app '^title Test '
e2e_click_screen "$E2E_X" "$E2E_Y"
e2e_wait_window "Test"
e2e_click "$w" 300 150
e2e_wait_gone "Test"
[ "$(e2e_count_log app '^chose ')" = 2 ] || e2e_fail "a click outside the menu chose an item"

# Copy: typed text, selected and copied, is what other programs paste.
e2e_log_center app '^field text '
e2e_click_screen "$E2E_X" "$E2E_Y"
e2e_type "hex 0A1B"
e2e_wait_log app '^text hex 0A1B$'
e2e_key ctrl+a ctrl+c
e2e_wait_clipboard "hex 0A1B"

# Paste: what another program copied replaces the selection.
e2e_set_clipboard "from outside"
e2e_key ctrl+a ctrl+v
e2e_wait_log app '^text from outside$'

# Copied text outlives the program when the desktop has a clipboard manager.
e2e_key ctrl+a
e2e_type "kept after exit"
e2e_wait_log app '^text kept after exit$'
e2e_key ctrl+a ctrl+c
e2e_wait_clipboard "kept after exit"
e2e_start manager "$E2E_BUILD/e2e/prog_clipboard_manager"
e2e_wait_log manager '^ready$'

# The menu's shortcut quits.
e2e_key ctrl+q
e2e_wait_exit app
[ "$E2E_STATUS" = 0 ] || e2e_fail "the program exited with status $E2E_STATUS"
e2e_wait_log manager '^kept 15$'
e2e_wait_clipboard "kept after exit"
echo "ok"
