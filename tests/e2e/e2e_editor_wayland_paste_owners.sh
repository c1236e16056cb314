#!/usr/bin/env bash
# On Wayland as on X11: a paste from an owner that is silent or slow never
# freezes the window (its caret keeps blinking), Escape gives the paste up
# at once, and an owner that announces text and sends something else, or
# nothing, pastes nothing; each time the document is as it was and keys
# typed after take effect in order.
set -u
. "$2/tests/e2e/lib.sh"
. "$2/tests/e2e/wayland_lib.sh"
wl_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

doc="$E2E_WL_DIR/doc.bin"
head -c 4096 /dev/urandom >"$doc"
cp "$doc" "$E2E_TMP/original.bin"
[ "$(id -u)" = 0 ] && chown nobody: "$doc"
wl_start editor "$E2E_BUILD/tarnwicket" "$doc"
wl_wait_window "doc.bin"
read -r x y w h <<<"$WL_RECT"
wl_key 7 7
typed=1

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The owner and whatever it forked to write: stopped, or going again.
owner_signal() { kill "$1" "$WL_OWNER" $(pgrep -P "$WL_OWNER") 2>/dev/null; }
offer() {  # FILE [TYPE]: another program offers the file
    if [ -n "${2:-}" ]; then
        "${WL_AS[@]}" "${WL_ENV[@]}" wl-copy --foreground --type "$2" <"$1" >/dev/null 2>&1 &
        WL_OWNER=$!
        E2E_PIDS[wlcopy$WL_OWNER]=$WL_OWNER
        sleep 0.5
    else
        wl_set_clipboard "$1"
    fi
}
expect_typed() {  # WTYPE ARGS...: then 5 5 and Ctrl+S; nothing pasted
    local start
    start=$(now_ms)
    wl_key "$@" 5 5
    wl_key -M ctrl s -m ctrl
    { printf '\x77'; for ((i = 0; i < typed; i++)); do printf '\x55'; done; cat "$E2E_TMP/original.bin"; } \
        >"$E2E_TMP/expected.bin"
    editor_wait_file "$doc" "$E2E_TMP/expected.bin"
    E2E_MS=$(($(now_ms) - start))
    typed=$((typed + 1))
}
window_changes() {  # the window's pixels change within a second and a half
    wl_screenshot "$E2E_TMP/a.png"
    local deadline=$((SECONDS + 2))
    while :; do
        sleep 0.2
        wl_screenshot "$E2E_TMP/b.png"
        [ "$(compare -metric AE -extract "${w}x${h}+${x}+${y}" "$E2E_TMP/a.png" "$E2E_TMP/b.png" null: 2>&1)" != 0 ] &&
            return 0
        [ $SECONDS -lt $deadline ] || e2e_fail "the window did not repaint while the paste waited"
    done
}

# Silent: the caret goes on blinking while the paste waits; Escape ends it.
printf 'AB CD' >"$E2E_TMP/text"
offer "$E2E_TMP/text"
owner_signal -STOP
wl_key -M ctrl v -m ctrl
window_changes
expect_typed -k Escape
echo "silent owner: Escape and the keys after it took effect after $E2E_MS ms"
[ "$E2E_MS" -le 800 ] || e2e_fail "Escape took $E2E_MS ms to take effect"
owner_signal -CONT

# Slow: 64 MiB of text that comes in short bursts between long stops.
yes 'CAFE ' | head -c 67108864 >"$E2E_TMP/big"
offer "$E2E_TMP/big"
owner_signal -STOP
wl_key -M ctrl v -m ctrl
for _ in 1 2 3; do
    sleep 0.4
    owner_signal -CONT
    owner_signal -STOP
done
window_changes
expect_typed -k Escape
echo "slow owner: Escape and the keys after it took effect after $E2E_MS ms"
[ "$E2E_MS" -le 800 ] || e2e_fail "Escape took $E2E_MS ms to take effect"
owner_signal -CONT

# Announced as text, sent as bytes that are not UTF-8; and nothing at all.
printf '\xff\xfe41\xc0\x80' >"$E2E_TMP/garbage"
offer "$E2E_TMP/garbage" 'text/plain;charset=utf-8'
expect_typed -M ctrl v -m ctrl
: >"$E2E_TMP/empty"
offer "$E2E_TMP/empty" 'text/plain;charset=utf-8'
expect_typed -M ctrl v -m ctrl

wl_key -M ctrl q -m ctrl
e2e_wait_exit editor
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
echo "ok"
