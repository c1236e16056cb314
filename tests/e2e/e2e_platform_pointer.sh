#!/usr/bin/env bash
# While the pointer is over a pop-up menu, only the menu hears of it: clicks
# there (which the display reports through a pointer grab of the focused
# owner) bring the owner no moves and the menu no exit, and the pointer
# leaving the menu exits it at its own last position.
set -u
. "$2/tests/e2e/lib.sh"
e2e_init "$@"

e2e_start app "$E2E_BUILD/e2e/prog_pointer"
e2e_wait_window "Pointer Owner"; owner=$E2E_WINDOW
e2e_activate "$owner"
e2e_wait_log app '^owner activated$'
e2e_move "$owner" 20 20
e2e_wait_log app '^owner moved 20 20 0$'
e2e_key m
e2e_wait_window "Pointer Menu"; menu=$E2E_WINDOW
e2e_wait_geometry "$menu" "150 150 160 100"

# Each click is followed by a move inside the menu; everything logged from
# the click to that move must be the menu's own press, release and moves.
for point in "30 20 40 30" "100 60 110 70" "60 80 70 90"; do
    read -r x y mx my <<<"$point"
    e2e_move "$menu" "$x" "$y"
    e2e_wait_log app "^menu moved $x $y 0\$"
    start=$(wc -l <"$(e2e_log app)")
    e2e_click "$menu" "$x" "$y"
    e2e_wait_log app "^menu up $x $y 0\$"
    e2e_move "$menu" "$mx" "$my"
    e2e_wait_log app "^menu moved $mx $my 0\$"
    stray=$(tail -n +$((start + 1)) "$(e2e_log app)" | grep -v -E '^menu (down|up|moved) ')
    [ -z "$stray" ] || e2e_fail "a click at ($x, $y) in the menu also brought:
$stray"
done

# Out of the menu into the owner: the menu exits where the pointer last was in it.
e2e_move "$owner" 20 20
e2e_wait_log app '^owner moved 20 20 0$' 2
e2e_wait_log app '^menu exited '
exited=$(grep -E '^menu exited ' "$(e2e_log app)")
[ "$exited" = "menu exited 70 90 0" ] || e2e_fail "the menu's exits: $exited"

e2e_activate "$owner"
e2e_key q
e2e_wait_exit app
[ "$E2E_STATUS" = 0 ] || e2e_fail "the program exited with status $E2E_STATUS"
echo "ok"
