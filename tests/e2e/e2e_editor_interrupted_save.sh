# A save in place killed with the real program: the file (5 GiB, sparse,
# read on demand, with a second name) gets a byte typed before its last
# four; the save backs up just those bytes and rewrites them, and is killed
# before the file is flushed. The next start offers the old content back
# (Return: Put Back), which makes the file exactly what it was before the
# window reads it, then the typed byte, kept unsaved, on it (Return:
# Recover), without reading the file into memory; saved again, the file is
# exactly what the save was to make, and nothing is left to recover.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

preload="$E2E_BUILD/e2e/slow_write_preload.so"
[ -f "$preload" ] || e2e_fail "no $preload (is it built?)"

dir="$E2E_TMP/files"
mkdir -p "$dir"
disk="$dir/disk.img"
size=$(((5 << 30) + 10))  # the end mid-line: the arrows count bytes from it
head -c $((1 << 20)) /dev/urandom >"$disk"
truncate -s $((size - 4)) "$disk" || e2e_fail "no sparse file of 5 GiB here"
printf 'tail' >>"$disk"
ln "$disk" "$dir/other.img"  # a second name: the save rewrites the file in place
old="$E2E_TMP/old.img"
cp --sparse=always "$disk" "$old"
expected="$E2E_TMP/expected.img"
cp --sparse=always "$disk" "$expected"
truncate -s $((size - 4)) "$expected"
printf '\x7atail' >>"$expected"

# type_and_save: in the window $wid, types 7a before the last four bytes
# and saves; waits until the file shows it there (a cheap look at its end,
# not a read of all of it).
type_and_save() {
    e2e_activate "$wid"
    e2e_key ctrl+Down
    e2e_key Left Left Left Left
    e2e_key 7 a
    e2e_key ctrl+s
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until [ "$(xxd -s $((size - 4)) -l 5 -p "$disk")" = "$(printf '\x7atail' | xxd -p)" ]; do
        [ $SECONDS -lt $deadline ] || e2e_fail "the save never wrote the byte"
        sleep 0.05
    done
}

# The save's flush of the file waits until the test has killed the editor.
hold="$E2E_TMP/hold"
: >"$hold"
export TW_SLOW_WRITE_PREFIX="$disk" TW_SLOW_FLUSH_HOLD="$hold"
LD_PRELOAD="$preload" editor_start "$disk"
unset TW_SLOW_WRITE_PREFIX TW_SLOW_FLUSH_HOLD
E2E_TIMEOUT=60 e2e_wait_window "disk.img"
wid=$E2E_WINDOW
type_and_save
backup=$(ls "$dir"/.disk.img.tarnwicket-backup-* 2>/dev/null | head -n 1)
[ -n "$backup" ] || e2e_fail "no backup beside the file while it is rewritten"
[ "$(head -c 36 "$backup")" = "Tarnwicket backup of part of a file" ] || e2e_fail "the backup is not of a range"
[ "$(stat -c %s "$backup")" -le 8200 ] || e2e_fail "the backup has $(stat -c %s "$backup") bytes, not about four"
kill -KILL "${E2E_PIDS[editor]}"
e2e_wait_exit editor
rm -f "$hold"
[ -e "$backup" ] || e2e_fail "the killed save's backup is gone"

# The next start: the old content back before the window reads the file,
# then the unsaved byte offered on it.
before=$(e2e_focused)
editor_start "$disk"
editor_wait_focus_change "$before"
putBack=$E2E_WINDOW
e2e_key Return  # Put Back
editor_wait_focus_change "$putBack"
[ "$(xdotool getwindowname "$E2E_WINDOW" 2>/dev/null)" = Tarnwicket ] || e2e_fail "no question of the unsaved change"
e2e_key Return  # Recover
E2E_TIMEOUT=60 e2e_wait_window "disk.img"
wid=$E2E_WINDOW
[ -e "$backup" ] && e2e_fail "the backup stayed after it was put back"
cmp "$disk" "$old" || e2e_fail "the file is not what it was before the save"
rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/${E2E_PIDS[editor]}/status")
[ -n "$rss" ] && [ "$rss" -lt $((512 << 10)) ] || e2e_fail "recovering took ${rss} KiB: the file was read into memory"
e2e_activate "$wid"
e2e_key ctrl+s
editor_wait_file "$disk" "$expected"
# The journal goes once the save is done, a moment after the bytes are written.
deadline=$((SECONDS + E2E_TIMEOUT))
while ls "$XDG_STATE_HOME"/tarnwicket/recovery/*.twj >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || e2e_fail "a journal outlived the save"
    sleep 0.05
done
[ "$(stat -c %i "$dir/other.img")" = "$(stat -c %i "$disk")" ] || e2e_fail "the file's other name is another file"
editor_quit "$wid"
ls "$dir"/.disk.img.tarnwicket-* >/dev/null 2>&1 && e2e_fail "a side file was left behind"
exit 0
