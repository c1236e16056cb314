#!/usr/bin/env bash
# Keyboards that come and go under the running editor on Wayland: it must
# take every order of keyboard events without crashing. (a) The seat has no
# keyboard when the editor starts, and its first one arrives with a key (a
# keyboard plugged in, a dock, a Bluetooth keyboard back): the key comes
# before the keyboard's first modifiers. (b) A keyboard that stays and
# another that came and went before the editor started: the compositor then
# gives the editor's new keyboard its modifiers before any keymap. Typed
# digits and Ctrl+S must reach the file after each, and keyboards that come
# and go leave no memory behind.
set -u
. "$2/tests/e2e/lib.sh"
. "$2/tests/e2e/wayland_lib.sh"
WL_KEYBOARD=none wl_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

sample="$E2E_WL_DIR/sample.bin"
printf 'A' >"$sample"
[ "$(id -u)" = 0 ] && chown nobody: "$sample"

# still_running NAME: the editor has not died.
still_running() {
    e2e_running "$1" || e2e_fail "the editor ended: $(tail -n 3 "$E2E_TMP/$1.log" | tr '\n' ' ')"
}

# type_and_save NAME DIGITS EXPECTED: types digits, saves, and waits for the
# file, failing at once when the editor dies.
type_and_save() {
    still_running "$1"
    wl_key $2
    wl_key -M ctrl s -m ctrl
    printf "$3" >"$E2E_TMP/expected.bin"
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until cmp -s "$sample" "$E2E_TMP/expected.bin"; do
        still_running "$1"
        [ $SECONDS -lt $deadline ] || e2e_fail "$sample does not hold the expected bytes"
        sleep 0.05
    done
}

# (a) The first keyboard arrives with a key that changes nothing (Shift),
# pressed at once.
wl_run swaymsg -t get_inputs -r | grep -q '"type": "keyboard"' && e2e_fail "the seat has a keyboard already"
wl_start editor "$E2E_BUILD/tarnwicket" "$sample"
wl_wait_window "sample.bin"
wl_run wtype -k Shift_L
wl_idle_keyboard
type_and_save editor "1 2" '\x12A'
wl_key -M ctrl q -m ctrl
e2e_wait_exit editor
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"

# (b) The idle keyboard stays; another comes and goes; then the editor starts.
wl_key -k Shift_L
wl_start editor2 "$E2E_BUILD/tarnwicket" "$sample"
wl_wait_window "sample.bin"
type_and_save editor2 "3 4" '\x34\x12A'

# Each keyboard that comes and goes brings a keymap; what the editor builds
# for one must go when the next replaces it (about 400 KB each stayed).
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/${E2E_PIDS[editor2]}/status"; }
for _ in $(seq 10); do wl_run wtype -k Shift_L; done
before=$(rss)
for _ in $(seq 30); do wl_run wtype -k Shift_L; done
still_running editor2
grown=$(($(rss) - before))
[ "$grown" -le 4096 ] || e2e_fail "30 keyboards that came and went left $grown KB behind"
wl_key -M ctrl q -m ctrl
e2e_wait_exit editor2
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
echo "ok"
