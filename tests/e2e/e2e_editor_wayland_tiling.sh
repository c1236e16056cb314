#!/usr/bin/env bash
# A tiling compositor (sway) cuts no window short: on an output at scale 2
# (640x512 in its units), three document windows and the alert about a file
# that cannot be opened float whole, none cut to a tile narrower or lower
# than itself; so does the Find panel.
set -u
. "$2/tests/e2e/lib.sh"
. "$2/tests/e2e/wayland_lib.sh"
wl_init "$@" 2
. "$E2E_SRC/tests/e2e/editor_lib.sh"

for name in a b c; do
    printf 'AB' >"$E2E_WL_DIR/$name.bin"
    [ "$(id -u)" = 0 ] && chown nobody: "$E2E_WL_DIR/$name.bin"
done

# wl_whole TITLE [tiled]: waits for windows of that title and checks that
# the compositor shows all of each, and that each floats (unless "tiled" is
# allowed: a resizable window may fill a tile).
wl_whole() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) out
    while :; do
        out=$(wl_run swaymsg -t get_tree -r | python3 -c '
import json, sys
found = []
def walk(node, floating):
    if node.get("name") == sys.argv[1] and node.get("pid"):
        w, g = node["window_rect"], node["geometry"]
        cut = w["width"] < g["width"] or w["height"] < g["height"]
        found.append("%s %dx%d of %dx%d" % ("floating" if floating else "tiled", w["width"], w["height"], g["width"], g["height"]) +
                     (" cut" if cut else ""))
    for child in node.get("nodes", []):
        walk(child, floating)
    for child in node.get("floating_nodes", []):
        walk(child, True)
walk(json.load(sys.stdin), False)
print("; ".join(found))' "$1")
        [ -n "$out" ] && break
        [ $SECONDS -lt $deadline ] || e2e_fail "no window titled \"$1\""
        sleep 0.05
    done
    grep -q 'cut' <<<"$out" && e2e_fail "\"$1\": $out"
    [ "${2:-}" = tiled ] || ! grep -q 'tiled' <<<"$out" || e2e_fail "\"$1\": $out"
    return 0
}

wl_start editor "$E2E_BUILD/tarnwicket" "$E2E_WL_DIR/a.bin" "$E2E_WL_DIR/b.bin" "$E2E_WL_DIR/c.bin" \
    "$E2E_WL_DIR/missing.bin"
for name in a b c; do
    wl_wait_window "$name.bin"
done
wl_wait_window "Tarnwicket"
wl_whole "Tarnwicket"
for name in a b c; do
    wl_whole "$name.bin"
done
# The alert and the documents map in any order: the user clicks it first.
wl_run swaymsg '[title="^Tarnwicket$"] focus' >/dev/null
wl_key -k Return
deadline=$((SECONDS + E2E_TIMEOUT))
while wl_run swaymsg -t get_tree -r | grep -q '"name": "Tarnwicket"'; do
    [ $SECONDS -lt $deadline ] || e2e_fail "the alert did not go away"
    sleep 0.05
done
wl_key -M ctrl f -m ctrl
wl_wait_window "Find"
wl_whole "Find"
echo "ok"
