#!/usr/bin/env bash
# Real input reaches the platform's windows once per key or click, with the
# key bytes, coordinates and modifiers the views expect (Ctrl+Shift and each
# letter is that letter's shortcut with Shift); windows sit where
# they were asked to; focus changes reach WindowActivated; the close box and
# Ctrl+Q work; and without a display the program says so and fails.
set -u
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
prog=$E2E_BUILD/e2e/prog_platform

# No display, or one that does not answer: a clear message and a failing
# status, never invisible windows.
for display in "" ":4711"; do
    status=0
    out=$(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$display" timeout 20 "$prog" 2>&1) || status=$?
    [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || e2e_fail "with DISPLAY=\"$display\" the program exited with $status"
    [ "$out" != "${out#*cannot open the display}" ] && [ "$(wc -l <<<"$out")" = 1 ] ||
        e2e_fail "with DISPLAY=\"$display\" the program said: $out"
done

e2e_start app "$prog"
e2e_wait_window "Platform A"; a=$E2E_WINDOW
e2e_wait_window "Platform B"; b=$E2E_WINDOW

# The client areas are where the program put them, whatever the frame.
e2e_wait_geometry "$a" "100 100 400 300"
e2e_wait_geometry "$b" "600 100 300 250"

# Presented pixels: the red square on white, at client coordinates.
e2e_wait_pixel "$a" 15 15 FF0000
e2e_wait_pixel "$a" 100 100 FFFFFF

e2e_activate "$a"
e2e_wait_log app '^activated A 1$'

# Each input, and the one line it must produce in window A. The whole log is
# compared at the end, so an event delivered twice fails the test.
inputs=(
    "key 7"            "key A 37 0"
    "key Left"         "key A 1c 0"
    "key shift+a"      "key A 41 1"
    "key BackSpace"    "key A 08 0"
    "key Delete"       "key A 7f 0"
    "key Return"       "key A 0a 0"
    "key KP_Enter"     "key A 0a 0"
    "key Home"         "key A 01 0"
    "key End"          "key A 04 0"
    "key Prior"        "key A 0b 0"
    "key Next"         "key A 0c 0"
    "key Escape"       "key A 1b 0"
    "key ctrl+shift+equal" "shortcut A plus"
    "key ctrl+shift+a"   "shortcut A shift+a"
    "key ctrl+shift+b"   "shortcut A shift+b"
    "key ctrl+shift+c"   "shortcut A shift+c"
    "key ctrl+shift+d"   "shortcut A shift+d"
    "key ctrl+shift+e"   "shortcut A shift+e"
    "key ctrl+shift+f"   "shortcut A shift+f"
    "key ctrl+shift+g"   "shortcut A shift+g"
    "key ctrl+shift+h"   "shortcut A shift+h"
    "key ctrl+shift+i"   "shortcut A shift+i"
    "key ctrl+shift+j"   "shortcut A shift+j"
    "key ctrl+shift+k"   "shortcut A shift+k"
    "key ctrl+shift+l"   "shortcut A shift+l"
    "key ctrl+shift+m"   "shortcut A shift+m"
    "key ctrl+shift+n"   "shortcut A shift+n"
    "key ctrl+shift+o"   "shortcut A shift+o"
    "key ctrl+shift+p"   "shortcut A shift+p"
    "key ctrl+shift+q"   "shortcut A shift+q"
    "key ctrl+shift+r"   "shortcut A shift+r"
    "key ctrl+shift+s"   "shortcut A shift+s"
    "key ctrl+shift+t"   "shortcut A shift+t"
    "key ctrl+shift+u"   "shortcut A shift+u"
    "key ctrl+shift+v"   "shortcut A shift+v"
    "key ctrl+shift+w"   "shortcut A shift+w"
    "key ctrl+shift+x"   "shortcut A shift+x"
    "key ctrl+shift+y"   "shortcut A shift+y"
    "key ctrl+shift+z"   "shortcut A shift+z"
    "click 40 30"      "mouse A 40 30 1 1"
    "wheel 5"          "wheel A 1"
    "wheel 4"          "wheel A -1"
)
expected=()
for ((i = 0; i < ${#inputs[@]}; i += 2)); do
    read -r kind arg1 arg2 <<<"${inputs[i]}"
    line=${inputs[i + 1]}
    before=$(e2e_count_log app "^$(e2e_regex "$line")\$")
    case $kind in
        key) e2e_key "$arg1" ;;
        click) e2e_click "$a" "$arg1" "$arg2" ;;
        wheel) e2e_move "$a" 200 150; xdotool click "$arg1" ;;
    esac
    e2e_wait_log app "^$(e2e_regex "$line")\$" $((before + 1))
    expected+=("$line")
done

# A double click, far from the last click: the second press counts two clicks.
e2e_click "$a" 300 200 1 2
e2e_wait_log app '^mouse A 300 200 1 2$'
expected+=("mouse A 300 200 1 1" "mouse A 300 200 1 2")

# Another window activated: A hears it lost the focus, B that it gained it.
a_on=$(e2e_count_log app '^activated A 1$')
a_off=$(e2e_count_log app '^activated A 0$')
b_on=$(e2e_count_log app '^activated B 1$')
e2e_activate "$b"
e2e_wait_log app '^activated B 1$' $((b_on + 1))
e2e_wait_log app '^activated A 0$' $((a_off + 1))

# A click into A both activates it and reaches the view.
e2e_click "$a" 120 80
e2e_wait_log app '^mouse A 120 80 1 1$'
e2e_wait_log app '^activated A 1$' $((a_on + 1))
expected+=("mouse A 120 80 1 1")

have=$(grep -E '^(key|mouse|wheel|shortcut) A ' "$(e2e_log app)")
want=$(printf '%s\n' "${expected[@]}")
[ "$have" = "$want" ] || e2e_fail "window A's input differs from what was sent:
$(diff <(echo "$want") <(echo "$have"))"

# The program activates B itself (BWindow::Activate).
b_on=$(e2e_count_log app '^activated B 1$')
e2e_key ctrl+b
e2e_wait_log app '^activated B 1$' $((b_on + 1))
[ "$(e2e_focused)" = "$b" ] || e2e_fail "B was activated but does not have the keyboard focus"

# B may not be widened: its width stays, its height follows.
xdotool windowsize "$b" 500 200
e2e_wait_geometry "$b" "* * 300 200"

# Hidden and shown again, B comes back where it was (the window manager
# frames it anew), and stays there.
e2e_activate "$a"
e2e_key ctrl+h
e2e_wait_gone "Platform B"
e2e_key ctrl+h
e2e_wait_window "Platform B"
for _ in $(seq 10); do
    e2e_wait_geometry "$b" "600 100 300 200"
    sleep 0.05
done

# The close box closes B alone.
e2e_activate "$b"
e2e_key alt+F4
e2e_wait_log app '^closed B$'
e2e_wait_gone "Platform B"
e2e_running app || e2e_fail "closing B ended the program"

# Ctrl+Q quits the application with status 0.
e2e_activate "$a"
e2e_key ctrl+q
e2e_wait_exit app
[ "$E2E_STATUS" = 0 ] || e2e_fail "the program exited with status $E2E_STATUS"
echo "ok"
