#!/usr/bin/env bash
# The editor as a native Wayland client: its window maps and draws on a few
# threads, typed digits and Ctrl+S reach the file, Ctrl+C leaves text that
# wl-paste reads, text from wl-copy pastes with Ctrl+V, Ctrl+Q ends it. On an output of
# scale 2 the window keeps its size in the compositor's units and is drawn
# at twice the density, not enlarged.
set -u
. "$2/tests/e2e/lib.sh"
. "$2/tests/e2e/wayland_lib.sh"
wl_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

sample="$E2E_WL_DIR/sample.bin"
printf 'ELF\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d' >"$sample"
cp "$sample" "$E2E_TMP/original.bin"
[ "$(id -u)" = 0 ] && chown nobody: "$sample"
wl_start editor "$E2E_BUILD/tarnwicket" "$sample"
wl_wait_window "sample.bin"
read -r x y w h <<<"$WL_RECT"

# A 2D program's few threads: the main one, the application's, the
# window's, the clipboard's (and a short-lived helper or two), not a
# software OpenGL's thirty.
threads=$(ls "/proc/${E2E_PIDS[editor]}/task" | wc -l)
[ "$threads" -le 8 ] || e2e_fail "one window runs on $threads threads"

# 1 2 insert the byte 12 before the first; Ctrl+S saves.
wl_key 1 2
wl_key -M ctrl s -m ctrl
{ printf '\x12'; cat "$E2E_TMP/original.bin"; } >"$E2E_TMP/expected.bin"
editor_wait_file "$sample" "$E2E_TMP/expected.bin"

# The window shows what it holds: a white pane with dark text in it.
wl_screenshot "$E2E_TMP/shot.png"
colours=$(convert "$E2E_TMP/shot.png" -crop "${w}x${h}+${x}+${y}" +repage -colorspace gray -format '%[fx:minima] %[fx:maxima]' info:)
read -r darkest lightest <<<"$colours"
awk -v d="$darkest" -v l="$lightest" 'BEGIN { exit !(d < 0.2 && l > 0.9) }' ||
    e2e_fail "the window's pixels range from $darkest to $lightest: nothing drawn"

# Everything, copied as grouped hexadecimal. (Select All rather than
# Shift+Right: wtype's keyboards are new to SDL at every call, and SDL 2.26
# now and then misses a Shift pressed at once on a new one.)
wl_key -M ctrl a -m ctrl
wl_key -M ctrl c -m ctrl
want="1245 4C46 0102 0304 0506 0708 090A 0B0C 0D"
deadline=$((SECONDS + E2E_TIMEOUT))
until [ "$(wl_clipboard | sed 's/ *$//')" = "$want" ]; do
    [ $SECONDS -lt $deadline ] || e2e_fail "wl-paste reads \"$(wl_clipboard)\", expected \"$want\""
    sleep 0.05
done

# Text from another program: its digits become bytes after the selection.
printf 'cafe babe' >"$E2E_TMP/paste.txt"
wl_set_clipboard "$E2E_TMP/paste.txt"
wl_key -k Right
wl_key -M ctrl v -m ctrl
wl_key -M ctrl s -m ctrl
{ cat "$E2E_TMP/expected.bin"; printf '\xca\xfe\xba\xbe'; } >"$E2E_TMP/pasted.bin"
editor_wait_file "$sample" "$E2E_TMP/pasted.bin"

wl_key -M ctrl q -m ctrl
e2e_wait_exit editor
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"

# Scale 2: the same logical width; the text rows hold detail finer than a
# logical pixel (an enlarged picture would be made of 2x2 blocks).
width1=$w
wl_run swaymsg output HEADLESS-1 scale 2 >/dev/null
wl_start editor2 "$E2E_BUILD/tarnwicket" "$sample"
wl_wait_window "sample.bin"
read -r x y w h <<<"$WL_RECT"
[ "$w" = "$width1" ] || e2e_fail "at scale 2 the window is $w wide, at scale 1 $width1"
deadline=$((SECONDS + E2E_TIMEOUT))
while :; do
    wl_screenshot "$E2E_TMP/shot2.png"
    detail=$(convert "$E2E_TMP/shot2.png" -crop "$((2 * w))x200+$((2 * x))+$((2 * y))" +repage -colorspace gray \
        \( +clone -sample 50% -sample 200% \) -compose difference -composite -format '%[fx:mean]' info:)
    awk -v d="$detail" 'BEGIN { exit !(d > 0.002) }' && break
    [ $SECONDS -lt $deadline ] || e2e_fail "at scale 2 the window is enlarged, not drawn sharp (detail $detail)"
    sleep 0.1
done
wl_key -M ctrl q -m ctrl
e2e_wait_exit editor2
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
echo "ok"
