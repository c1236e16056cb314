#!/usr/bin/env bash
# On Wayland as on X11: a sparse file of 8 GiB opens at once, Go To
# 100000000 (from the Find menu, opened with the seat's pointer) reaches
# 4 GiB, two typed digits replace the byte there, and Ctrl+S writes exactly
# that (read back at 0, 4 GiB and the end), the saved file still sparse.
set -u
. "$2/tests/e2e/lib.sh"
. "$2/tests/e2e/wayland_lib.sh"
wl_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

huge="$E2E_WL_DIR/huge.img"
size=$((8 << 30))
at=$((4 << 30))
truncate -s "$size" "$huge" || e2e_fail "no sparse file of 8 GiB here"
printf 'head' | dd of="$huge" bs=1 seek=0 conv=notrunc status=none
printf 'tail' | dd of="$huge" bs=1 seek=$((size - 4)) conv=notrunc status=none
[ "$(id -u)" = 0 ] && chown nobody: "$huge"

# The headless seat has no pointer until a virtual one joins it.
wl_start pointer "$E2E_BUILD/e2e/prog_seat_pointer"
deadline=$((SECONDS + E2E_TIMEOUT))
until wl_run swaymsg -t get_inputs -r | grep -q '"type": "pointer"'; do
    [ $SECONDS -lt $deadline ] || e2e_fail "the seat has no pointer"
    sleep 0.05
done

start=$SECONDS
wl_start editor "$E2E_BUILD/tarnwicket" "$huge"
wl_wait_window "huge.img"
[ $((SECONDS - start)) -le 5 ] || e2e_fail "an 8 GiB file took $((SECONDS - start)) s to open"
read -r wx wy _ _ <<<"$WL_RECT"

# The third title of the menu bar, found on screen as on X11: runs of dark
# columns in the bar's text row of the window's client area.
deadline=$((SECONDS + E2E_TIMEOUT))
while :; do
    wl_screenshot "$E2E_TMP/output.png"
    convert "$E2E_TMP/output.png" -crop "400x24+$wx+$wy" +repage "$E2E_TMP/menubar.png"
    findX=$(editor_column_brightness "$E2E_TMP/menubar.png" 0 4 400 12 | awk '
        { v[$1] = $2; if ($2 > bg) bg = $2; n = $1 + 1 }
        END {
            words = 0; last = -100
            for (x = 0; x < n; x++) {
                if (v[x] > bg - 24) continue
                if (x - last > 6) { words++; first[words] = x }
                end[words] = x; last = x
            }
            if (words >= 3) print int((first[3] + end[3]) / 2)
        }')
    [ -n "$findX" ] && break
    [ $SECONDS -lt $deadline ] || e2e_fail "no third menu title in the window's bar"
    sleep 0.1
done

# A click on the title with the seat's pointer opens the Find menu and keeps
# it open; the keyboard then picks its first item, Go To.
wl_run swaymsg -q seat - cursor set $((wx + findX - 1)) $((wy + 10))
wl_run swaymsg -q seat - cursor set $((wx + findX)) $((wy + 10))
wl_run swaymsg -q seat - cursor press button1
wl_run swaymsg -q seat - cursor release button1
sleep 0.3
wl_key -k Down -k Return
wl_wait_window "Goto"
wl_key 1 0 0 0 0 0 0 0 0 -k Return
deadline=$((SECONDS + E2E_TIMEOUT))
while wl_run swaymsg -t get_tree -r | grep -q '"name": "Goto"' && [ -n "$(wl_run swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == "Goto" and node.get("visible"):
        print("shown"); sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))')" ]; do
    [ $SECONDS -lt $deadline ] || e2e_fail "the Go To panel did not go away"
    sleep 0.05
done
sleep 0.3
wl_key 7 a -M ctrl s -m ctrl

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
wl_key -M ctrl q -m ctrl
e2e_wait_exit editor
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
echo "ok"
