#!/usr/bin/env bash
# On Wayland, Find brings the document window forward with an activation
# token that names the key press that asked for it (Return in the Find
# panel) and the surface that had the focus: compositors give the focus for
# the user's input and only mark the window urgent otherwise. sway 1.7 looks
# at its setting alone, so it is set to grant activation ("smart"), and the
# token itself is read from the protocol log. Closing the panel (Escape, the
# compositor's close) gives the keyboard back to the document.
set -u
. "$2/tests/e2e/lib.sh"
. "$2/tests/e2e/wayland_lib.sh"
WL_SWAY_CONFIG="focus_on_window_activation smart" wl_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

sample="$E2E_WL_DIR/sample.bin"
printf 'AB' >"$sample"
[ "$(id -u)" = 0 ] && chown nobody: "$sample"
wl_start editor /usr/bin/env WAYLAND_DEBUG=client "$E2E_BUILD/tarnwicket" "$sample"
wl_wait_window "sample.bin"

wl_key -M ctrl f -m ctrl
wl_wait_window "Find"
deadline=$((SECONDS + E2E_TIMEOUT))
until [ "$(wl_state Find)" = focused ]; do
    [ $SECONDS -lt $deadline ] || e2e_fail "the Find panel did not take the focus"
    sleep 0.05
done
wl_key 4 1
wl_key -k Return
deadline=$((SECONDS + E2E_TIMEOUT))
until [ "$(wl_state sample.bin)" = focused ]; do
    [ $SECONDS -lt $deadline ] || e2e_fail "Find left the document window \"$(wl_state sample.bin)\", not focused"
    sleep 0.05
done

# The token named the serial of the newest key press before it (Return; the
# key's code is wtype's own) and a seat.
log=$(e2e_log editor)
python3 - "$log" <<'PY' || e2e_fail "the activation token does not name the Return press: $(grep -a 'activation' "$log" | tail -n 5 | tr '\n' ' ')"
import re, sys
lines = open(sys.argv[1], errors="replace").read().splitlines()
pressed = None
for i, line in enumerate(lines):
    m = re.search(r"wl_keyboard@\d+\.key\((\d+), \d+, \d+, 1\)", line)
    if m:
        pressed = m.group(1)
    m = re.search(r"-> xdg_activation_token_v1@\d+\.set_serial\((\d+), wl_seat@\d+\)", line)
    if m and m.group(1) == pressed and any("-> xdg_activation_v1@" in l and ".activate(" in l for l in lines[i:]):
        sys.exit(0)
sys.exit(1)
PY

# expect_open WHAT: the document has the keyboard: Ctrl+O opens the file
# panel, and Escape closes it.
expect_open() {
    wl_wait_state sample.bin focused "$1 left the document \"$(wl_state sample.bin)\", not focused"
    wl_key -M ctrl o -m ctrl
    wl_wait_window "Open"
    wl_key -k Escape
    wl_wait_gone "Open"
}
wl_key -M ctrl f -m ctrl
wl_wait_state Find focused "the Find panel did not take the focus again"
wl_key -k Escape
wl_wait_gone "Find"
expect_open "Escape in the Find panel"
wl_key -M ctrl f -m ctrl
wl_wait_window "Find"
wl_wait_state Find focused "the Find panel did not take the focus again"
wl_run swaymsg '[title="^Find$"] kill' >/dev/null
wl_wait_gone "Find"
expect_open "Closing the Find panel"

wl_key -M ctrl q -m ctrl
e2e_wait_exit editor
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
echo "ok"
