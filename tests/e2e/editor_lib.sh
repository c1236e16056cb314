# Helpers for the editor's end-to-end tests, on top of lib.sh: starting the
# editor, finding menu titles and items on screen, answering an alert.
# Source after lib.sh and e2e_init.

# editor_start [FILE...]: starts the editor (log name "editor").
editor_start() {
    e2e_start editor "$E2E_BUILD/tarnwicket" "$@"
}

# editor_quit WID: Ctrl+Q in the window; the editor must exit with status 0.
editor_quit() {
    e2e_activate "$1"
    e2e_key ctrl+q
    e2e_wait_exit editor
    [ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
}

# Brightness (0-255) of each column of a strip of an image, averaged over its
# rows: "x value" lines.
editor_column_brightness() {  # IMAGE X Y WIDTH HEIGHT
    convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -scale "$4x1!" -depth 8 txt:- |
        sed -n 's/^\([0-9]*\),0:.*#\(..\).*/\1 \2/p' |
        awk '{ h = "0123456789ABCDEF"; v = (index(h, substr($2, 1, 1)) - 1) * 16 + index(h, substr($2, 2, 1)) - 1;
               print $1, v }'
}

# editor_menu_title WID INDEX: sets E2E_X to the x of the middle of the
# INDEX-th (from 1) title in the window's menu bar. The titles are found on
# screen: runs of dark columns in the bar's text row, apart by the padding.
editor_menu_title() {
    local wid=$1 index=$2 deadline=$((SECONDS + E2E_TIMEOUT))
    while :; do
        e2e_screenshot "$E2E_TMP/menubar.png" "$wid"
        E2E_X=$(editor_column_brightness "$E2E_TMP/menubar.png" 0 4 400 12 | awk -v want="$index" '
            { v[$1] = $2; if ($2 > bg) bg = $2; n = $1 + 1 }
            END {
                words = 0; last = -100
                for (x = 0; x < n; x++) {
                    if (v[x] > bg - 24) continue
                    if (x - last > 6) { words++; first[words] = x }
                    end[words] = x; last = x
                }
                if (want <= words) print int((first[want] + end[want]) / 2)
            }')
        [ -n "$E2E_X" ] && return 0
        [ $SECONDS -lt $deadline ] || e2e_fail "no menu title $index in window $wid"
        sleep 0.1
    done
}

# editor_wait_popup TITLE BEFORE: waits for a pop-up menu window of that title
# that is not among the ids BEFORE (a panel may bear the same title) and sets
# E2E_WINDOW to it.
editor_wait_popup() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) id
    while :; do
        for id in $(e2e_find_window "$1"); do
            if ! grep -qw "$id" <<<"$2"; then
                E2E_WINDOW=$id
                return 0
            fi
        done
        [ $SECONDS -lt $deadline ] || e2e_fail "no menu \"$1\" opened"
        sleep 0.05
    done
}

# editor_row_y WID LAYOUT ROW: sets E2E_Y to the middle of row ROW (from 1) of
# an open menu whose rows LAYOUT spells, "i" an item and "s" a separator
# (Find: "isiiii"). Items share the height left after separators and frame.
editor_row_y() {
    local wid=$1 layout=$2 row=$3
    local -a g=($(e2e_geometry "$wid"))
    local items=${layout//s/} separators=${layout//i/}
    local sepHeight=8
    local itemHeight=$(((g[3] - 2 - ${#separators} * sepHeight) / ${#items}))
    local y=1 i
    for ((i = 0; i < row - 1; i++)); do
        if [ "${layout:$i:1}" = s ]; then y=$((y + sepHeight)); else y=$((y + itemHeight)); fi
    done
    E2E_Y=$((y + itemHeight / 2))
}

# editor_point WID X Y: moves the pointer to a client-area point in two
# steps: the display tells a window that the pointer entered it by the first
# motion, and only a motion inside it moves its mouse.
editor_point() {
    e2e_move "$1" $(($2 - 1)) "$3"
    e2e_move "$1" "$2" "$3"
}

# editor_click_row WID LAYOUT ROW: clicks that row once it is highlighted
# (the colour of the left edge changes when the pointer is over a row).
editor_click_row() {
    editor_row_y "$@"
    local y=$E2E_Y plain
    plain=$(e2e_pixel "$1" 3 "$y")
    editor_point "$1" 20 "$y"
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while [ "$(e2e_pixel "$1" 3 "$y")" = "$plain" ]; do
        [ $SECONDS -lt $deadline ] || e2e_fail "row $3 of menu $1 did not highlight"
        editor_point "$1" 20 "$y"
        sleep 0.05
    done
    xdotool click 1
}

# editor_open_menu WID INDEX TITLE: clicks the INDEX-th title and waits for
# its pop-up, which is named after the menu; sets E2E_WINDOW.
editor_open_menu() {
    local before
    before=$(e2e_find_window "$3")
    editor_menu_title "$1" "$2"
    e2e_click "$1" "$E2E_X" 10
    editor_wait_popup "$3" "$before"
}

# editor_open_submenu MENU LAYOUT ROW TITLE: points at the row of an open menu
# that holds a submenu, which opens it, and waits for the submenu's pop-up;
# sets E2E_WINDOW.
editor_open_submenu() {
    local before
    before=$(e2e_find_window "$4")
    editor_row_y "$1" "$2" "$3"
    editor_point "$1" 20 "$E2E_Y"
    editor_wait_popup "$4" "$before"
}

# editor_wait_focus_change OLD: waits until another window has the focus (a
# new alert or panel) and sets E2E_WINDOW to it.
editor_wait_focus_change() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) now
    while :; do
        now=$(e2e_focused)
        if [ -n "$now" ] && [ "$now" != "$1" ]; then
            E2E_WINDOW=$now
            return 0
        fi
        [ $SECONDS -lt $deadline ] || e2e_fail "no other window took the focus from $1"
        sleep 0.05
    done
}

# editor_click_first_of_three WID: clicks the first of an alert's three
# buttons, which stands apart at the left edge of the text, past the icon,
# on the bottom row.
editor_click_first_of_three() {
    local -a g=($(e2e_geometry "$1"))
    e2e_click "$1" 80 $((g[3] - 22))
}

# editor_wait_file FILE EXPECTED: waits until FILE has the bytes of EXPECTED.
editor_wait_file() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until cmp -s "$1" "$2"; do
        [ $SECONDS -lt $deadline ] || { cmp "$1" "$2"; e2e_fail "$1 does not hold the expected bytes"; }
        sleep 0.05
    done
}

# The 8 GiB file of the huge-file tests: sparse, "head" at its start and
# "tail" at its end; the tests type 7a at 4 GiB and save.
EDITOR_HUGE_SIZE=$((8 << 30))
EDITOR_HUGE_AT=$((4 << 30))

# editor_make_huge FILE: makes that file.
editor_make_huge() {
    truncate -s "$EDITOR_HUGE_SIZE" "$1" || e2e_fail "no sparse file of 8 GiB here"
    printf 'head' | dd of="$1" bs=1 seek=0 conv=notrunc status=none
    printf 'tail' | dd of="$1" bs=1 seek=$((EDITOR_HUGE_SIZE - 4)) conv=notrunc status=none
}

# editor_check_huge FILE: waits until the saved file holds 7a at 4 GiB and
# checks that nothing else changed (its size, start, end and the bytes
# around) and that it is still sparse.
editor_check_huge() {
    local huge=$1 size=$EDITOR_HUGE_SIZE at=$EDITOR_HUGE_AT deadline=$((SECONDS + E2E_TIMEOUT))
    until [ "$(xxd -s "$at" -l 1 -p "$huge")" = "7a" ]; do
        [ $SECONDS -lt $deadline ] || e2e_fail "the byte at 4 GiB reads $(xxd -s "$at" -l 1 -p "$huge"), not 7a"
        sleep 0.1
    done
    [ "$(stat -c %s "$huge")" = "$size" ] || e2e_fail "the saved file has $(stat -c %s "$huge") bytes"
    [ "$(xxd -s 0 -l 4 -p "$huge")" = "$(printf head | xxd -p)" ] || e2e_fail "the start changed"
    [ "$(xxd -s $((size - 4)) -l 4 -p "$huge")" = "$(printf tail | xxd -p)" ] || e2e_fail "the end changed"
    [ "$(xxd -s $((at - 2)) -l 5 -p "$huge")" = "00007a0000" ] || e2e_fail "the bytes around 4 GiB moved"
    local used=$(($(stat -c %b "$huge") * $(stat -c %B "$huge")))
    [ "$used" -le $((4 << 20)) ] || e2e_fail "the saved file takes $used bytes on disk: not sparse"
}
