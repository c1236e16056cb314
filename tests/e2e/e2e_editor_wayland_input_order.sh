#!/usr/bin/env bash
# On Wayland as on X11: keys typed at a steady pace into a window busy with
# a large document take effect in the order typed. On a 500 MiB file,
# Ctrl+A Ctrl+C (seconds of work) Ctrl+Down 1 1, then Ctrl+S, leaves the
# file whole with the byte 11 appended.
set -u
. "$2/tests/e2e/lib.sh"
. "$2/tests/e2e/wayland_lib.sh"
wl_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

size=$((500 * 1024 * 1024))
big="$E2E_WL_DIR/big.bin"
truncate -s "$size" "$big"  # sparse: zeros that cost no disk
[ "$(id -u)" = 0 ] && chown nobody: "$big"
wl_start editor "$E2E_BUILD/tarnwicket" "$big"
E2E_TIMEOUT=60 wl_wait_window "big.bin"

wl_run wtype -s 100 -d 120 -M ctrl a -m ctrl -M ctrl c -m ctrl -M ctrl -k Down -m ctrl 1 1
wl_key -M ctrl s -m ctrl
deadline=$((SECONDS + 60))
until [ "$(stat -c %s "$big")" = $((size + 1)) ] && [ "$(tail -c 1 "$big" | od -An -tx1 | tr -d ' ')" = 11 ]; do
    [ $SECONDS -lt $deadline ] || e2e_fail "the file is $(stat -c %s "$big") bytes, not the document with 11 appended"
    sleep 0.2
done
cmp -n "$size" "$big" /dev/zero || e2e_fail "the 500 MiB before the typed byte changed"
wl_key -M ctrl q -m ctrl
E2E_TIMEOUT=60 e2e_wait_exit editor
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
echo "ok"
