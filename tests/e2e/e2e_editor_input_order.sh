# Keys typed at a steady pace into a window busy with a large document take
# effect in the order typed: on a 500 MiB file, Ctrl+A Ctrl+C (seconds of
# work) Ctrl+Down 1 1, then Ctrl+S, leaves the file whole with the byte 11
# appended, as the keys one at a time would.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

size=$((500 * 1024 * 1024))
big="$E2E_TMP/big.bin"
truncate -s "$size" "$big"  # sparse: zeros that cost no disk
editor_start "$big"
E2E_TIMEOUT=60 e2e_wait_window "big.bin"
wid=$E2E_WINDOW
e2e_activate "$wid"

xdotool key --delay 120 ctrl+a ctrl+c ctrl+Down 1 1
e2e_key ctrl+s
deadline=$((SECONDS + 60))
until [ "$(stat -c %s "$big")" = $((size + 1)) ] && [ "$(tail -c 1 "$big" | od -An -tx1 | tr -d ' ')" = 11 ]; do
    [ $SECONDS -lt $deadline ] || e2e_fail "the file is $(stat -c %s "$big") bytes, not the document with 11 appended"
    sleep 0.2
done
cmp -n "$size" "$big" /dev/zero || e2e_fail "the 500 MiB before the typed byte changed"
E2E_TIMEOUT=60 editor_quit "$wid"
