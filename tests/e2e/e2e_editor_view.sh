# Seeing a file: a real binary opens in a window titled with its name, three
# columns show, the wheel scrolls, the Display menu changes the grouping with
# real clicks, and Ctrl+Q quits with status 0.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

sample="$E2E_TMP/sample.bin"
cp "$E2E_BUILD/tarnwicket" "$sample"
editor_start "$sample"
e2e_wait_window "sample.bin"
wid=$E2E_WINDOW
e2e_activate "$wid"
# 16-bit grouping: offset 65, hex 39 cells of 7 pixels + 4, text 124 and the bar.
e2e_wait_geometry "$wid" "100 100 480 *"

# Dark text pixels, but not only, in each of the three columns.
has_text() {  # IMAGE X Y W H
    local mean
    mean=$(convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 50% -format '%[fx:mean]' info:)
    awk -v m="$mean" 'BEGIN { exit !(m > 0.3 && m < 0.99) }'
}
e2e_screenshot "$E2E_TMP/start.png" "$wid"
has_text "$E2E_TMP/start.png" 2 40 60 200 || e2e_fail "no offsets shown"
has_text "$E2E_TMP/start.png" 70 40 260 200 || e2e_fail "no hexadecimal column shown"
has_text "$E2E_TMP/start.png" 346 40 115 200 || e2e_fail "no text column shown"

# The wheel moves the offset column: its first label is no longer 00000000.
first_line() {
    e2e_screenshot "$E2E_TMP/line.png" "$wid"
    convert "$E2E_TMP/line.png" -crop 64x15+0+38 +repage -depth 8 rgb:- | md5sum
}
top=$(first_line)
e2e_move "$wid" 200 150
xdotool click --repeat 3 --delay 30 5
deadline=$((SECONDS + E2E_TIMEOUT))
while [ "$(first_line)" = "$top" ]; do
    [ $SECONDS -lt $deadline ] || e2e_fail "the wheel did not scroll"
    sleep 0.05
done
xdotool click --repeat 3 --delay 30 4
deadline=$((SECONDS + E2E_TIMEOUT))
while [ "$(first_line)" != "$top" ]; do
    [ $SECONDS -lt $deadline ] || e2e_fail "the wheel did not scroll back to the top"
    sleep 0.05
done

# Display > Separator > 8 Bit widens the window, 32 Bit narrows it.
choose_grouping() {  # ROW WIDTH
    editor_open_menu "$wid" 4 Display
    editor_open_submenu "$E2E_WINDOW" iii 1 Separator
    editor_click_row "$E2E_WINDOW" iii "$1"
    e2e_wait_geometry "$wid" "100 100 $2 *"
}
choose_grouping 1 536
e2e_screenshot "$E2E_TMP/8bit.png" "$wid"
has_text "$E2E_TMP/8bit.png" 70 40 320 200 || e2e_fail "no hexadecimal column at 8 bits"
choose_grouping 3 452

editor_quit "$wid"
