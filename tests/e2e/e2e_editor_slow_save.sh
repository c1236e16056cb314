# A save held half way by a write wrapper in the real program: the status
# line shows it running, the window repaints after another window covered
# it, and Ctrl+Q meanwhile waits for the save, which leaves the file whole
# with the typed byte inserted.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

preload="$E2E_BUILD/e2e/slow_write_preload.so"
[ -f "$preload" ] || e2e_fail "no $preload (is it built?)"
command -v compare >/dev/null || e2e_fail "missing tool: compare"

# 64 MiB of bytes that are not zeros (a save copies them all), then a hole
# of 960 MiB (cheap to make; the save keeps it a hole).
dir="$E2E_TMP/files"
mkdir -p "$dir"
big="$dir/big.bin"
head -c $((64 << 20)) /dev/urandom >"$big"
truncate -s $((1 << 30)) "$big"
expected="$E2E_TMP/expected.bin"
# The typed digits insert the byte 7a at the start.
{ printf '\x7a'; head -c $((64 << 20)) "$big"; } >"$expected"
truncate -s $(((1 << 30) + 1)) "$expected"

hold="$E2E_TMP/hold"
: >"$hold"
export TW_SLOW_WRITE_PREFIX="$dir/.big.bin" TW_SLOW_WRITE_HOLD="$hold"
LD_PRELOAD="$preload" editor_start "$big"
unset TW_SLOW_WRITE_PREFIX TW_SLOW_WRITE_HOLD
E2E_TIMEOUT=60 e2e_wait_window "big.bin"
wid=$E2E_WINDOW
e2e_activate "$wid"

# The same region of two shots: "same" or "different".
region_same() {  # SHOT1 SHOT2 GEOMETRY
    convert "$1" -crop "$3" +repage "$E2E_TMP/a.png"
    convert "$2" -crop "$3" +repage "$E2E_TMP/b.png"
    [ "$(compare -metric AE "$E2E_TMP/a.png" "$E2E_TMP/b.png" null: 2>&1)" = 0 ]
}
# wait_region SHOT GEOMETRY same|different WHAT: polls the window.
wait_region() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while :; do
        e2e_screenshot "$E2E_TMP/now.png" "$wid"
        if region_same "$1" "$E2E_TMP/now.png" "$2"; then [ "$3" = same ] && return 0; else [ "$3" = different ] && return 0; fi
        [ $SECONDS -lt $deadline ] || e2e_fail "$4"
        sleep 0.1
    done
}

read -r _ _ width height < <(e2e_geometry "$wid")
status="${width}x14+0+$((height - 14))"
pane="$((width / 2))x$((height / 3))+$((width / 4))+$((height / 3))"

# The typed byte shown (the window settled: two shots alike), then Ctrl+S.
e2e_screenshot "$E2E_TMP/before.png" "$wid"
e2e_key 7 a
wait_region "$E2E_TMP/before.png" "$width"x"$height"+0+0 different "the typed byte was never shown"
deadline=$((SECONDS + E2E_TIMEOUT))
while :; do
    e2e_screenshot "$E2E_TMP/before.png" "$wid"
    e2e_screenshot "$E2E_TMP/again.png" "$wid"
    region_same "$E2E_TMP/before.png" "$E2E_TMP/again.png" "$status" && break
    [ $SECONDS -lt $deadline ] || e2e_fail "the status line never settled"
done
e2e_key ctrl+s
wait_region "$E2E_TMP/before.png" "$status" different "the status line never showed the save"
until ls "$dir"/.big.bin.tarnwicket-* >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || e2e_fail "no temporary is being written"
    sleep 0.05
done
cmp -s "$big" "$expected" && e2e_fail "the file was replaced while the save was held"
e2e_screenshot "$E2E_TMP/saving.png" "$wid"

# Another window over the document, then gone: the document draws its area again.
read -r x y _ _ < <(e2e_geometry "$wid")
convert -size "${width}x${height}" xc:'#ff00ff' "$E2E_TMP/cover.png"
e2e_start cover "$(command -v display)" -geometry "+$x+$y" -title cover "$E2E_TMP/cover.png"
e2e_wait_window cover
wait_region "$E2E_TMP/saving.png" "$pane" different "the other window never covered the document"
e2e_stop cover
e2e_wait_gone cover
wait_region "$E2E_TMP/saving.png" "$pane" same "the document did not repaint after being uncovered"

# Ctrl+Q waits for the save (held in order behind it, or noted in the
# status line), the window still showing the save; once the save goes on
# and ends, the editor quits.
e2e_activate "$wid"
e2e_key ctrl+q
sleep 1  # time for a quit that did not wait to end the program
e2e_running editor || e2e_fail "the editor quit during the save"
wait_region "$E2E_TMP/before.png" "$status" different "the status line no longer shows the save"
cmp -s "$big" "$expected" && e2e_fail "the file was replaced while the save was held"
rm -f "$hold"
e2e_wait_exit editor 60
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
cmp "$big" "$expected" || e2e_fail "the saved file is not the document"
ls "$dir"/.big.bin.tarnwicket-* >/dev/null 2>&1 && e2e_fail "a temporary was left behind"
exit 0
