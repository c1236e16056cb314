#!/usr/bin/env bash
# Menus on Wayland, used with the seat's pointer and keyboard as a person
# would: a menu opens under its title and a submenu beside its item; an item
# is chosen with the pointer and, inside an open menu, with the arrow keys;
# Escape, a click elsewhere in the window and a click outside the program
# close a menu with nothing chosen. The editor lives through all of it, with
# the pointer over no window and with no pointer on the seat at all.
set -u
. "$2/tests/e2e/lib.sh"
. "$2/tests/e2e/wayland_lib.sh"
wl_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

sample="$E2E_WL_DIR/sample.bin"
head -c 4096 /dev/zero | tr '\0' '\125' >"$sample"
[ "$(id -u)" = 0 ] && chown nobody: "$sample"
wl_start editor "$E2E_BUILD/tarnwicket" "$sample"
wl_wait_placed "sample.bin"
read -r wx wy ww wh <<<"$WL_RECT"

# A pop-up opened with the keys while the seat has no pointer at all: the
# Find panel's Mode field (Shift+Tab from the text to it, then Space), Down
# to String, Return. The field then reads String.
wl_key -M ctrl f -m ctrl
wl_wait_state Find focused "the Find panel did not take the focus"
wl_wait_placed "Find"
read -r fx fy _ _ <<<"$WL_RECT"
field=($((fx + 62)) $((fy + 11)) 130 9)
below=($((fx + 62)) $((fy + 29)) 130 14)
wl_wait_stable "$E2E_TMP/field.png" "${field[@]}"
wl_region "$E2E_TMP/below.png" "${below[@]}"
wl_key -M shift -k Tab -m shift -k space
wl_wait_region CHANGED "$E2E_TMP/below.png" "${below[@]}" "the Mode menu did not open under its field"
wl_key -k Down -k Return
wl_wait_region SAME "$E2E_TMP/below.png" "${below[@]}" "the Mode menu stayed open"
wl_wait_region CHANGED "$E2E_TMP/field.png" "${field[@]}" "String chosen with the keys left the field as it was"
e2e_running editor || e2e_fail "the editor ended (the Mode menu)"
wl_key -k Escape
wl_wait_state sample.bin focused "closing the Find panel left the document without the focus"

# The rest with a pointer, kept off the window but while it clicks.
wl_pointer
wl_point 20 20
wl_menu_titles "$wx" "$wy"
findX=${WL_TITLES[2]} displayX=${WL_TITLES[3]}
barBottom=$((wy + 20))

# click X Y: clicks there, then takes the pointer off the window (the
# output's cursor is drawn into its screenshots).
click() {
    wl_click "$1" "$2"
    wl_point 20 20
}

under=(60 18 $((ww - 60)) 180)
area() { echo $((wx + under[0])) $((wy + under[1])) "${under[2]}" "${under[3]}"; }
rows=(100 60 $((ww - 130)) 100)
rowsArea() { echo $((wx + rows[0])) $((wy + rows[1])) "${rows[2]}" "${rows[3]}"; }
# What lies under the bar without menus. (The caret blinks in it: looks at
# the output let a few pixels differ, see wayland_lib.sh.)
wl_wait_stable "$E2E_TMP/plain.png" $(area)
cp "$E2E_TMP/plain.png" "$E2E_TMP/start16.png"
wl_region "$E2E_TMP/rows16.png" $(rowsArea)

# open_menu TITLE_X WHAT: clicks a title and waits for its menu; checks the
# menu's top-left corner lies at the title (its padding left of the text)
# and just under the bar. Sets menuLeft, menuRight, menuTop.
open_menu() {
    click $(($1 + 2)) $((wy + 10))
    wl_wait_region CHANGED "$E2E_TMP/plain.png" $(area) "no $2 menu opened"
    wl_wait_stable "$E2E_TMP/open.png" $(area)
    read -r bx by bw bh <<<"$(wl_changed_box "$E2E_TMP/plain.png" "$E2E_TMP/open.png")"
    menuLeft=$((wx + under[0] + bx)) menuTop=$((wy + under[1] + by)) menuRight=$((wx + under[0] + bx + bw))
    [ "$menuLeft" -ge $(($1 - 14)) ] && [ "$menuLeft" -le "$1" ] ||
        e2e_fail "the $2 menu's left edge is at $menuLeft, its title's text at $1"
    [ "$menuTop" -ge $((barBottom - 2)) ] && [ "$menuTop" -le $((barBottom + 4)) ] ||
        e2e_fail "the $2 menu's top is at $menuTop, the bar ends at $barBottom"
}

# closed WHAT: the menus are gone, the window is as before, the editor runs.
closed() {
    wl_wait_region SAME "$E2E_TMP/plain.png" $(area) "$1 left a menu open"
    e2e_running editor || e2e_fail "the editor ended ($1)"
}

# chosen WHAT: a choice that changes the rows closed the menus: the bar's
# title lets go of its highlight and the part under the bar stops changing
# (the window takes the width of the new rows);
# that part is the new one without menus.
bar=("$wx" "$wy" 200 18)
wl_region "$E2E_TMP/bar.png" "${bar[@]}"
chosen() {
    wl_wait_region SAME "$E2E_TMP/bar.png" "${bar[@]}" "$1 left a title highlighted"
    wl_wait_stable "$E2E_TMP/plain.png" $(area)
    e2e_running editor || e2e_fail "the editor ended ($1)"
}

# Escape closes the Find menu.
open_menu "$findX" Find
wl_key -k Escape
closed "Escape"

# A click in the window's rows, away from the menu, closes it and does
# nothing else (the caret stays: the part looked at is as before).
open_menu "$findX" Find
click $((wx + ww - 60)) $((wy + wh - 40))
closed "a click elsewhere in the window"

# A click outside the program: the compositor dismisses the menu.
open_menu "$findX" Find
click 20 20
closed "a click outside the program"

# With the pointer: Display, then Separator, a submenu, which opens beside
# its item (the first row), then its third row, 32 Bit. The rows change.
open_menu "$displayX" Display
side=("$menuRight" $((menuTop - 4)) 200 120)
wl_region "$E2E_TMP/side.png" "${side[@]}"
wl_point $((displayX + 10)) $((menuTop + 8))
wl_wait_region CHANGED "$E2E_TMP/side.png" "${side[@]}" "no submenu opened beside Separator"
wl_wait_stable "$E2E_TMP/sub.png" "${side[@]}"
read -r bx by bw bh <<<"$(wl_changed_box "$E2E_TMP/side.png" "$E2E_TMP/sub.png")"
subLeft=$((side[0] + bx)) subTop=$((side[1] + by))
[ "$subLeft" -le $((menuRight + 2)) ] ||
    e2e_fail "the submenu's left edge is at $subLeft, the Display menu's right at $menuRight"
[ "$subTop" -ge $((menuTop - 2)) ] && [ "$subTop" -le $((menuTop + 2)) ] ||
    e2e_fail "the submenu's top is at $subTop, its item's at $menuTop"
rowHeight=$(((bh - 2) / 3))
wl_point $((subLeft + 30)) $((subTop + 1 + rowHeight / 2))
click $((subLeft + 30)) $((subTop + 1 + 2 * rowHeight + rowHeight / 2))
wl_wait_region CHANGED "$E2E_TMP/rows16.png" $(rowsArea) "32 Bit chosen with the pointer changed nothing"
chosen "choosing 32 Bit"
wl_region "$E2E_TMP/rows32.png" $(rowsArea)

# With the keys inside the open menu: Down to Separator, Right into it (its
# first row, 8 Bit), Return. Then Down, Right, Down (16 Bit), Return: the
# rows are exactly as they were at the start.
open_menu "$displayX" Display
wl_key -k Down -k Right -k Return
wl_wait_region CHANGED "$E2E_TMP/rows32.png" $(rowsArea) "8 Bit chosen with the keys changed nothing"
chosen "choosing 8 Bit"
wl_region "$E2E_TMP/rows8.png" $(rowsArea)
[ "$(wl_differ "$E2E_TMP/rows8.png" "$E2E_TMP/rows16.png")" -gt "$WL_SAME_PIXELS" ] ||
    e2e_fail "8 Bit looks like 16 Bit"
open_menu "$displayX" Display
wl_key -k Down -k Right -k Down -k Return
wl_wait_region SAME "$E2E_TMP/rows16.png" $(rowsArea) "16 Bit chosen with the keys did not bring the rows back"
cp "$E2E_TMP/start16.png" "$E2E_TMP/plain.png"
closed "choosing 16 Bit"

wl_key -M ctrl q -m ctrl
e2e_wait_exit editor
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
echo "ok"
