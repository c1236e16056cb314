# A paste from a clipboard owner that is slow, silent or lies never freezes
# the window: it repaints and scrolls while the paste waits, Escape gives the
# paste up at once, an owner that sends something other than text or
# refuses gets a beep, one that trickles is given up at the deadline; each
# time nothing changes, and keys typed meanwhile take effect in order after.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

doc="$E2E_TMP/doc.bin"
head -c 65536 /dev/urandom >"$doc"
cp "$doc" "$E2E_TMP/original.bin"
editor_start "$doc"
e2e_wait_window "doc.bin"
wid=$E2E_WINDOW
e2e_activate "$wid"
# A byte typed first: the document is modified and Undo has something.
e2e_key 7 7
typed=1  # bytes 55 typed after each case, behind the first byte

now_ms() { echo $(($(date +%s%N) / 1000000)); }
owner() {  # MODE ARGS...: starts the owner and waits until it owns the clipboard
    e2e_stop owner
    e2e_start owner "$E2E_BUILD/e2e/prog_clipboard_owner" "$@"
    e2e_wait_log owner '^owning$'
}
# Keys 5 5 and Ctrl+S (after KEYS, if given) must leave the file as the
# model says: nothing pasted, 55 typed at the caret. Sets E2E_MS to the time
# from the keys to the saved file.
expect_typed() {
    local start
    start=$(now_ms)
    e2e_key "$@" 5 5 ctrl+s
    { printf '\x77'; for ((i = 0; i < typed; i++)); do printf '\x55'; done; cat "$E2E_TMP/original.bin"; } \
        >"$E2E_TMP/expected.bin"
    editor_wait_file "$doc" "$E2E_TMP/expected.bin"
    E2E_MS=$(($(now_ms) - start))
    typed=$((typed + 1))
}

# Silent: the window scrolls and repaints while the paste waits; Escape
# gives it up.
owner silent
e2e_key ctrl+v
e2e_screenshot "$E2E_TMP/before.png" "$wid"
xdotool click 5 click 5
deadline=$((SECONDS + 5))
while :; do
    e2e_screenshot "$E2E_TMP/after.png" "$wid"
    [ "$(compare -metric AE "$E2E_TMP/before.png" "$E2E_TMP/after.png" null: 2>&1)" != 0 ] && break
    [ $SECONDS -lt $deadline ] || e2e_fail "the window did not scroll while the paste waited"
    sleep 0.05
done
xdotool click 4 click 4
expect_typed Escape
echo "silent owner: Escape and two keys took effect after $E2E_MS ms"
[ "$E2E_MS" -le 500 ] || e2e_fail "Escape took $E2E_MS ms to take effect"

# Trickling, one byte every 0.9 s: Escape gives it up at once.
owner trickle 0123456789ABCDEF 900
e2e_key ctrl+v
sleep 1
expect_typed Escape
echo "trickling owner: Escape and two keys took effect after $E2E_MS ms"
[ "$E2E_MS" -le 500 ] || e2e_fail "Escape took $E2E_MS ms to take effect"

# Garbage for text, and a refusal: nothing pasted.
for mode in garbage refuse; do
    owner "$mode"
    expect_typed ctrl+v
done

# Trickling every 0.5 s with nobody giving up: the deadline ends it; the
# keys typed meanwhile waited and then took effect in order.
owner trickle 0123456789ABCDEF0123456789ABCDEF 500
start=$(now_ms)
expect_typed ctrl+v
echo "trickling owner: given up after $E2E_MS ms"
[ "$E2E_MS" -ge 8000 ] && [ "$E2E_MS" -le 15000 ] || e2e_fail "the deadline came after $E2E_MS ms"

e2e_stop owner
editor_quit "$wid"
