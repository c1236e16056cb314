#!/usr/bin/env bash
# On Wayland with two layouts (American and German), a shortcut with Shift
# is the character Shift makes on the layout in force, and follows a layout
# switch: Ctrl+Shift and the key right of 0 is Ctrl++ on the American one;
# after the switch Ctrl+Shift+0 is Ctrl+= (Shift+0 makes "=" on the German
# one) and the same key makes no shortcut of the program's; back on the
# American layout Ctrl+Shift+0 is Ctrl+) again, no shortcut either.
set -u
. "$2/tests/e2e/lib.sh"
. "$2/tests/e2e/wayland_lib.sh"
wl_init "$@"

wl_start app "$E2E_BUILD/e2e/prog_platform"
wl_wait_window "Platform A"
wl_wait_window "Platform B"
# press ARGS... EXPECTED: a keyboard with both layouts presses what
# prog_keyboard's arguments say (Linux input codes: 13 is the key right of
# 0, 11 is 0); then waits for the shortcut EXPECTED to be logged once more.
# One keyboard a step, and a wait after each: the program handles a key
# after the compositor's later events have arrived, so a layout switch sent
# right after a key could be taken as the layout of that key.
press() {
    local want=${!#} before
    before=$(e2e_count_log app "^shortcut [AB] $want\$")
    wl_run "$E2E_BUILD/e2e/prog_keyboard" us,de "${@:1:$#-1}" >"$E2E_TMP/keyboard.log" 2>&1 ||
        e2e_fail "the keyboard failed: $(cat "$E2E_TMP/keyboard.log")"
    e2e_wait_log app "^shortcut [AB] $want\$" $((before + 1))
}
press ctrl+shift+13 plus
press group=1 ctrl+shift+11 equals
press group=1 ctrl+shift+13 ctrl+shift+11 equals
press group=0 ctrl+shift+11 ctrl+shift+13 plus
wl_key -M ctrl q -m ctrl
e2e_wait_exit app
shortcuts=$(grep -E '^shortcut ' "$(e2e_log app)" | sed -E 's/^shortcut [AB] //' | tr '\n' ' ')
[ "$shortcuts" = "plus equals equals plus " ] ||
    e2e_fail "the shortcuts were \"$shortcuts\", expected \"plus equals equals plus \""
echo "ok"
