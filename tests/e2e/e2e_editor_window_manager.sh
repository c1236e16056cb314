# What the window manager is told and does with the editor's windows: the
# document window cannot be maximised (its Motif hints say so, and a
# maximise by openbox, which keeps the button, is undone); the close question is a dialog,
# transient for and modal to its document, centred over it, titled with the
# application's name, closed by the window manager it answers Cancel, and
# keys typed into the document meanwhile are not applied; Find brings back a minimised Find panel; a window that another
# client destroyed neither hangs the quit nor ends it with an X error.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"
command -v xprop >/dev/null || e2e_fail "missing tool: xprop"

printf 'AB' >"$E2E_TMP/a.bin"
printf 'CD' >"$E2E_TMP/b.bin"
editor_start "$E2E_TMP/a.bin" "$E2E_TMP/b.bin"
e2e_wait_window "a.bin"; a=$E2E_WINDOW
e2e_wait_window "b.bin"; b=$E2E_WINDOW

# prop WID PROPERTY: the property's value as xprop prints it.
prop() {
    xprop -id "$1" "$2" 2>/dev/null
}
# wait_prop WID PROPERTY REGEX: waits until the property matches.
wait_prop() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until prop "$1" "$2" | grep -qE -- "$3"; do
        [ $SECONDS -lt $deadline ] || e2e_fail "$2 of window $1 is \"$(prop "$1" "$2")\", expected /$3/"
        sleep 0.05
    done
}

# The document window: the Motif hints offer no maximise (openbox keeps
# its button anyway; a maximise is undone, below), but minimise, close and a
# resize.
wait_prop "$a" _MOTIF_WM_HINTS "= 0x3, 0x2e, 0x3e,"
actions=$(prop "$a" _NET_WM_ALLOWED_ACTIONS)
grep -q MINIMIZE <<<"$actions" || e2e_fail "the document window cannot be minimised: $actions"
grep -q RESIZE <<<"$actions" || e2e_fail "the document window cannot be resized: $actions"
# A click on openbox's maximise button (right of the title bar: iconify,
# maximise, close) is undone; the size is checked at the end.
geometry=$(e2e_geometry "$a")
geometryB=$(e2e_geometry "$b")
read -r ax ay aw ah <<<"$geometry"
e2e_click_screen $((ax + aw - 24)) $((ay - 10))
# Requests from another client (wmctrl), several in a row on both windows:
# each time the window gets back the frame it had, and keeps it (openbox
# now and then clears the state and keeps the maximised frame).
command -v wmctrl >/dev/null || e2e_fail "missing tool: wmctrl"
for round in 1 2 3 4 5; do
    for wid in "$a" "$b"; do
        [ "$wid" = "$a" ] && want=$geometry || want=$geometryB
        wmctrl -i -r "$wid" -b add,maximized_vert,maximized_horz
        deadline=$((SECONDS + E2E_TIMEOUT))
        until [ "$(e2e_geometry "$wid")" = "$want" ] && ! prop "$wid" _NET_WM_STATE | grep -q MAXIMIZED; do
            [ $SECONDS -lt $deadline ] || e2e_fail "window $wid stays at $(e2e_geometry "$wid") after a maximise, not $want"
            sleep 0.05
        done
    done
done

# A change, then Ctrl+W: the close question.
e2e_activate "$a"
e2e_key 1 ctrl+w
editor_wait_focus_change "$a"; alert=$E2E_WINDOW
wait_prop "$alert" _NET_WM_WINDOW_TYPE "_NET_WM_WINDOW_TYPE_DIALOG"
wait_prop "$alert" WM_TRANSIENT_FOR "window id # $(printf '0x%x' "$a")\$"
wait_prop "$alert" _NET_WM_STATE "_NET_WM_STATE_MODAL"
wait_prop "$alert" WM_NAME '"Tarnwicket"'
actions=$(prop "$alert" _NET_WM_ALLOWED_ACTIONS)
grep -qE "MAXIMIZE|RESIZE" <<<"$actions" && e2e_fail "the alert can be resized: $actions"
wait_prop "$alert" _MOTIF_WM_HINTS "= 0x3, 0x24, 0x1a,"  # move and close; border, title, menu
read -r ax ay aw ah <<<"$(e2e_geometry "$a")"
read -r qx qy qw qh <<<"$(e2e_geometry "$alert")"
dx=$(((qx + qw / 2) - (ax + aw / 2))); dy=$(((qy + qh / 2) - (ay + ah / 2)))
[ ${dx#-} -le 2 ] && [ ${dy#-} -le 12 ] ||
    e2e_fail "the alert at $qx,$qy ${qw}x$qh is not centred over the window at $ax,$ay ${aw}x$ah"

# Keys sent to the document while the question is up are dropped, not
# applied after the answer (the save below would show them); a click on the
# document brings the question forward again.
xdotool key --window "$a" 2 3 Delete
e2e_click "$a" 100 100
e2e_wait_focused "$alert" "the question did not come forward"
stack=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
below=$(tr ' ' '\n' <<<"$stack" | grep -nx "$(printf '0x%x' "$a")" | cut -d: -f1)
above=$(tr ' ' '\n' <<<"$stack" | grep -nx "$(printf '0x%x' "$alert")" | cut -d: -f1)
[ -n "$below" ] && [ -n "$above" ] && [ "$above" -gt "$below" ] ||
    e2e_fail "the question is not above its document in the stacking order: $stack"
# Closed by the window manager (as its close button does), the question is
# answered by Cancel: the window stays with its change, which then saves.
wmctrl -i -c "$alert"
e2e_wait_gone "Tarnwicket"
e2e_activate "$a"
e2e_key ctrl+s
printf '\x10AB' >"$E2E_TMP/expected.bin"
editor_wait_file "$E2E_TMP/a.bin" "$E2E_TMP/expected.bin"

# Find opens the Find panel; minimised, Find brings it back.
e2e_key ctrl+f
e2e_wait_window "Find"; find=$E2E_WINDOW
xdotool windowminimize "$find"
wait_prop "$find" WM_STATE "Iconic"
e2e_activate "$a"
e2e_key ctrl+f
wait_prop "$find" WM_STATE "Normal"

prop "$a" _NET_WM_STATE | grep -q MAXIMIZED && e2e_fail "the document window is maximised"
[ "$(e2e_geometry "$a")" = "$geometry" ] || e2e_fail "the document window was maximised to $(e2e_geometry "$a")"
[ "$(e2e_geometry "$b")" = "$geometryB" ] || e2e_fail "the second window was maximised to $(e2e_geometry "$b")"

# Another client destroys b's window; the quit still ends cleanly. The
# question the quit asks about a's new change (on the application's thread)
# is a dialog of a too, centred over it, and keys sent to a meanwhile are
# dropped: "Don't Save" leaves the file as saved.
xdotool windowclose "$b"
e2e_activate "$a"
e2e_key 5 ctrl+q
editor_wait_focus_change "$a"; alert=$E2E_WINDOW
wait_prop "$alert" WM_TRANSIENT_FOR "window id # $(printf '0x%x' "$a")\$"
read -r ax ay aw ah <<<"$(e2e_geometry "$a")"
read -r qx qy qw qh <<<"$(e2e_geometry "$alert")"
dx=$(((qx + qw / 2) - (ax + aw / 2))); dy=$(((qy + qh / 2) - (ay + ah / 2)))
[ ${dx#-} -le 2 ] && [ ${dy#-} -le 12 ] ||
    e2e_fail "the quit's question at $qx,$qy ${qw}x$qh is not centred over the window at $ax,$ay ${aw}x$ah"
xdotool key --window "$a" 6 7 ctrl+s
editor_click_first_of_three "$alert"
e2e_wait_exit editor 10
cmp -s "$E2E_TMP/a.bin" "$E2E_TMP/expected.bin" || e2e_fail "keys typed under the quit's question were applied"
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
grep -q "BadWindow" "$(e2e_log editor)" && e2e_fail "an X error was reported"
echo "ok"
