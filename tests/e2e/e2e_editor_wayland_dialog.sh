#!/usr/bin/env bash
# On Wayland the close question is a dialog of its document: the compositor
# floats it over the document window (which floats too, having a fixed
# width) and titles it with the
# application's name; Escape answers "Cancel" and the document stays open.
set -u
. "$2/tests/e2e/lib.sh"
. "$2/tests/e2e/wayland_lib.sh"
wl_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

sample="$E2E_WL_DIR/sample.bin"
printf 'AB' >"$sample"
[ "$(id -u)" = 0 ] && chown nobody: "$sample"
wl_start editor "$E2E_BUILD/tarnwicket" "$sample"
wl_wait_window "sample.bin"

# wl_floating TITLE: prints "floating" or "tiled" for the window of that title.
wl_floating() {
    wl_run swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(node, floating):
    if node.get("name") == sys.argv[1] and node.get("pid"):
        print("floating" if floating else "tiled")
        sys.exit(0)
    for child in node.get("nodes", []):
        walk(child, floating)
    for child in node.get("floating_nodes", []):
        walk(child, True)
walk(json.load(sys.stdin), False)' "$1" 2>/dev/null
}

wl_key 1
wl_key -M ctrl w -m ctrl
wl_wait_window "Tarnwicket"
[ "$(wl_floating "Tarnwicket")" = floating ] || e2e_fail "the question is not floating: $(wl_floating "Tarnwicket")"
[ "$(wl_floating "sample.bin")" = floating ] || e2e_fail "the document window is not floating"
wl_screenshot "$E2E_TMP/question.png"

wl_key -k Escape
deadline=$((SECONDS + E2E_TIMEOUT))
while [ -n "$(wl_floating "Tarnwicket")" ]; do
    [ $SECONDS -lt $deadline ] || e2e_fail "the question did not go away"
    sleep 0.05
done
wl_key -M ctrl s -m ctrl
printf '\x10AB' >"$E2E_TMP/expected.bin"
editor_wait_file "$sample" "$E2E_TMP/expected.bin"
wl_key -M ctrl q -m ctrl
e2e_wait_exit editor
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
echo "ok"
