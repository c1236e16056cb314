#!/usr/bin/env bash
# On a display of twice the density the windows are twice the size and
# place, their pixels are drawn at twice the size, and the program still sees
# its own coordinates in clicks and resizes. The factor comes from the
# program's own variable, and from Xft.dpi in the display's resources as a
# desktop sets it.
set -u
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
prog=$E2E_BUILD/e2e/prog_platform

# The desktop's hints must not leak into this test, nor ours into later ones.
unset GDK_SCALE QT_SCALE_FACTOR TARNWICKET_SCALE
trap 'xprop -root -remove RESOURCE_MANAGER 2>/dev/null; e2e_cleanup' EXIT

# Asked for by the variable: window A (100, 100, 400 x 300) doubled.
TARNWICKET_SCALE=2 e2e_start app "$prog"
e2e_wait_window "Platform A"; a=$E2E_WINDOW
e2e_wait_geometry "$a" "200 200 800 600"

# The red square covers window pixels 10 to 29: device pixels 20 to 59.
e2e_wait_pixel "$a" 21 21 FF0000
e2e_wait_pixel "$a" 58 58 FF0000
e2e_wait_pixel "$a" 60 30 FFFFFF
e2e_wait_pixel "$a" 19 30 FFFFFF

# Input in the program's units.
e2e_activate "$a"
e2e_click "$a" 81 61
e2e_wait_log app '^mouse A 40 30 1 1$'
xdotool windowsize "$a" 700 500
e2e_wait_log app '^resized A 350 250$'
e2e_wait_geometry "$a" "* * 700 500"

e2e_key ctrl+q
e2e_wait_exit app
[ "$E2E_STATUS" = 0 ] || e2e_fail "the program exited with status $E2E_STATUS"

# Found by itself: the resource database says 192 dpi.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t192\n')"
e2e_start app2 "$prog"
e2e_wait_window "Platform A"; a=$E2E_WINDOW
e2e_wait_geometry "$a" "200 200 800 600"
e2e_activate "$a"
e2e_key ctrl+q
e2e_wait_exit app2
[ "$E2E_STATUS" = 0 ] || e2e_fail "the program exited with status $E2E_STATUS"
echo "ok"
