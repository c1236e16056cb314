#!/usr/bin/env bash
# On Wayland as on X11: a sparse file of 8 GiB opens at once, Go To
# 100000000 (chosen in the Find menu with the seat's pointer) reaches 4 GiB,
# two typed digits replace the byte there, and Ctrl+S writes exactly that
# (read back at 0, 4 GiB and the end), the saved file still sparse.
set -u
. "$2/tests/e2e/lib.sh"
. "$2/tests/e2e/wayland_lib.sh"
WL_SWAY_CONFIG="focus_on_window_activation smart" wl_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

huge="$E2E_WL_DIR/huge.img"
editor_make_huge "$huge"
[ "$(id -u)" = 0 ] && chown nobody: "$huge"

wl_pointer
start=$SECONDS
wl_start editor "$E2E_BUILD/tarnwicket" "$huge"
wl_wait_window "huge.img"
[ $((SECONDS - start)) -le 5 ] || e2e_fail "an 8 GiB file took $((SECONDS - start)) s to open"
wl_wait_placed "huge.img"
read -r wx wy _ _ <<<"$WL_RECT"

# The Find menu with the pointer: a click on its title, then one on its
# first row, Go To, once that row is highlighted.
wl_menu_titles "$wx" "$wy"
wl_region "$E2E_TMP/plain.png" $((wx + 60)) $((wy + 18)) 200 120
wl_click $((WL_TITLES[2] + 2)) $((wy + 10))
wl_wait_region CHANGED "$E2E_TMP/plain.png" $((wx + 60)) $((wy + 18)) 200 120 "the Find menu did not open"
row=($((WL_TITLES[2] + 10)) $((wy + 29)))
wl_region "$E2E_TMP/row.png" $((row[0] - 14)) $((row[1] - 4)) 60 8
wl_point "${row[@]}"
wl_wait_region CHANGED "$E2E_TMP/row.png" $((row[0] - 14)) $((row[1] - 4)) 60 8 "Go To did not highlight"
wl_click "${row[@]}"
wl_wait_window "Goto"
wl_wait_state Goto focused "the Go To panel did not take the focus"
wl_key 1 0 0 0 0 0 0 0 0 -k Return
# Go To brings the document forward (the compositor grants it: "smart").
wl_wait_state huge.img focused "Go To did not bring the document forward"
wl_key 7 a -M ctrl s -m ctrl

editor_check_huge "$huge"
wl_key -M ctrl q -m ctrl
e2e_wait_exit editor
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
echo "ok"
